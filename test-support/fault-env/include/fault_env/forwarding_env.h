#pragma once
// An Env that hands every call to another one. Test Envs derive from it and override only the
// calls they watch or change.
//
// Threads: as safe as the Env it forwards to.

#include "tide_link/env/env.h"

namespace test_support {

class ForwardingEnv : public tide_link::Env {
 public:
  // `base` must outlive this Env.
  explicit ForwardingEnv(tide_link::Env& base) : base_(base) {}

  tide_link::Result<std::unique_ptr<tide_link::OpenFile>, tide_link::OsError> open(
      const std::filesystem::path& path, const tide_link::OpenOptions& options) override {
    return base_.open(path, options);
  }
  tide_link::Status<tide_link::OsError> rename(const std::filesystem::path& from,
                                               const std::filesystem::path& to) override {
    return base_.rename(from, to);
  }
  tide_link::Status<tide_link::OsError> remove(const std::filesystem::path& path) override {
    return base_.remove(path);
  }
  tide_link::Status<tide_link::OsError> sync_directory(const std::filesystem::path& path) override {
    return base_.sync_directory(path);
  }
  tide_link::Status<tide_link::OsError> create_directories(
      const std::filesystem::path& path) override {
    return base_.create_directories(path);
  }
  tide_link::Result<std::filesystem::path, tide_link::OsError> canonical(
      const std::filesystem::path& path) override {
    return base_.canonical(path);
  }
  tide_link::Result<tide_link::FileMetadata, tide_link::OsError> metadata(
      const std::filesystem::path& path) override {
    return base_.metadata(path);
  }
  std::uint32_t process_id() override { return base_.process_id(); }
  std::chrono::system_clock::time_point wall_now() override { return base_.wall_now(); }
  std::chrono::steady_clock::time_point monotonic_now() override { return base_.monotonic_now(); }
  void sleep_for(std::chrono::nanoseconds duration) override { base_.sleep_for(duration); }

 protected:
  tide_link::Env& base() { return base_; }

 private:
  tide_link::Env& base_;
};

}  // namespace test_support
