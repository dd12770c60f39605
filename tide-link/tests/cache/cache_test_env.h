#pragma once
// An Env for cache tests: forwards to the POSIX one and lets a test watch or intercept opens.

#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tide_link/env/env.h"

namespace tide_link::testing {

class ObservingEnv final : public Env {
 public:
  struct Open {
    std::filesystem::path path;
    OpenOptions options;
    std::thread::id thread;
  };

  // Runs before each open is forwarded (on the opening thread).
  std::function<void(const std::filesystem::path&)> before_open;

  std::vector<Open> opens() const {
    std::lock_guard lock(mutex_);
    return opens_;
  }

  Result<std::unique_ptr<OpenFile>, OsError> open(const std::filesystem::path& path,
                                                  const OpenOptions& options) override {
    {
      std::lock_guard lock(mutex_);
      opens_.push_back({path, options, std::this_thread::get_id()});
    }
    if (before_open) before_open(path);
    return base_.open(path, options);
  }
  Status<OsError> rename(const std::filesystem::path& from,
                         const std::filesystem::path& to) override {
    return base_.rename(from, to);
  }
  Status<OsError> remove(const std::filesystem::path& path) override { return base_.remove(path); }
  Status<OsError> sync_directory(const std::filesystem::path& path) override {
    return base_.sync_directory(path);
  }
  Status<OsError> create_directories(const std::filesystem::path& path) override {
    return base_.create_directories(path);
  }
  Result<std::filesystem::path, OsError> canonical(const std::filesystem::path& path) override {
    return base_.canonical(path);
  }
  Result<FileMetadata, OsError> metadata(const std::filesystem::path& path) override {
    return base_.metadata(path);
  }
  std::uint32_t process_id() override { return base_.process_id(); }
  std::chrono::system_clock::time_point wall_now() override { return base_.wall_now(); }
  std::chrono::steady_clock::time_point monotonic_now() override { return base_.monotonic_now(); }
  void sleep_for(std::chrono::nanoseconds duration) override { base_.sleep_for(duration); }

 private:
  Env& base_ = posix_env();
  mutable std::mutex mutex_;
  std::vector<Open> opens_;
};

}  // namespace tide_link::testing
