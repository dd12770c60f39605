#pragma once
// Installs a sink that keeps every record, for the life of the object. One at a time.

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "tide_link/log.h"

namespace tide_link::testing {

struct CapturedRecord {
  LogLevel level;
  std::string target;
  std::string message;
};

class LogCapture {
 public:
  explicit LogCapture(LogLevel threshold = LogLevel::Trace) {
    set_log_sink(
        [this](const LogRecord& record) {
          std::lock_guard lock(mutex_);
          records_.push_back({record.level, std::string(record.target), record.message});
        },
        threshold);
  }
  ~LogCapture() { set_log_sink(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<CapturedRecord> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  // Records whose message is exactly `message`.
  std::size_t count(const std::string& message) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        records_.begin(), records_.end(), [&](const auto& r) { return r.message == message; }));
  }
  // The first record whose message contains `part`, if any.
  const CapturedRecord* find_containing(const std::string& part) {
    std::lock_guard lock(mutex_);
    for (const auto& r : records_) {
      if (r.message.find(part) != std::string::npos) return &r;
    }
    return nullptr;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<CapturedRecord> records_;
};

}  // namespace tide_link::testing
