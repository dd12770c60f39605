#pragma once
// An Env for cache tests: forwards to the POSIX one and lets a test watch or intercept opens.

#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "fault_env/forwarding_env.h"
#include "tide_link/env/env.h"

namespace tide_link::testing {

class ObservingEnv final : public test_support::ForwardingEnv {
 public:
  ObservingEnv() : ForwardingEnv(posix_env()) {}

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
    return ForwardingEnv::open(path, options);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Open> opens_;
};

}  // namespace tide_link::testing
