#pragma once
// An Env for tests: forwards every call to a base Env (the POSIX one unless told otherwise),
// counts the calls by kind, fails the ones a test names with the errno it names, can cut
// writes short, and can replace sleeping by advancing its own clocks.
//
//   test_support::FaultEnv env;
//   env.inject({.call = EnvCall::kRename, .code = EBUSY});   // the next rename fails
//   auto written = durable_write(env, path, bytes);
//   EXPECT_EQ(env.calls(EnvCall::kRename), 1u);
//
// Safe to use from several threads; faults and counters are shared by all of them.

#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tide_link/env/env.h"

namespace test_support {

using tide_link::Env;
using tide_link::OpenFile;
using tide_link::OpenOptions;
using tide_link::OsError;

// One kind of call of the seam. Calls on an open file count under the file's kind: read_at as
// kRead, size as kMetadata.
enum class EnvCall {
  kOpen,
  kWrite,
  kRead,
  kSync,
  kLock,
  kClose,
  kRename,
  kRemove,
  kSyncDirectory,
  kCreateDirectories,
  kCanonical,
  kMetadata,
  kSleep,
};
inline constexpr std::size_t kEnvCallKinds = 13;

struct Fault {
  EnvCall call = EnvCall::kOpen;
  int code = EIO;  // the errno the call returns
  // The nth matching call from now fails (1: the next one).
  std::size_t nth = 1;
  // Keeps failing every matching call after the first failure instead of firing once.
  bool persistent = false;
  // Only calls whose path holds this text match (for a rename, either path); empty: any.
  std::string path_contains = {};
};

enum class SleepMode {
  kReal,     // sleep on the base Env
  kVirtual,  // return at once and move this Env's clocks forward by the duration
};

class FaultEnv final : public Env {
 public:
  explicit FaultEnv(Env& base = tide_link::posix_env());

  void inject(Fault fault);
  void clear_faults();
  // Calls of one kind made so far, failed ones included.
  std::size_t calls(EnvCall call) const;
  void reset_counts();
  // Every write_some writes at most `max_bytes` (0: no limit), to exercise write loops.
  void limit_write_chunk(std::size_t max_bytes);
  void set_sleep_mode(SleepMode mode);
  // Every sleep asked for so far, in order.
  std::vector<std::chrono::nanoseconds> sleeps() const;
  // Runs `hook` (call kind, path) at the start of every call, on the calling thread and without
  // this Env's lock held, so that it may block to hold the caller inside a file operation.
  // Empty: none. The hook must outlive the calls that may run it.
  using CallHook = std::function<void(EnvCall, const std::string& path)>;
  void set_call_hook(CallHook hook);

  tide_link::Result<std::unique_ptr<OpenFile>, OsError> open(const std::filesystem::path& path,
                                                             const OpenOptions& options) override;
  tide_link::Status<OsError> rename(const std::filesystem::path& from,
                                    const std::filesystem::path& to) override;
  tide_link::Status<OsError> remove(const std::filesystem::path& path) override;
  tide_link::Status<OsError> sync_directory(const std::filesystem::path& path) override;
  tide_link::Status<OsError> create_directories(const std::filesystem::path& path) override;
  tide_link::Result<std::filesystem::path, OsError> canonical(
      const std::filesystem::path& path) override;
  tide_link::Result<tide_link::FileMetadata, OsError> metadata(
      const std::filesystem::path& path) override;
  std::uint32_t process_id() override;
  std::chrono::system_clock::time_point wall_now() override;
  std::chrono::steady_clock::time_point monotonic_now() override;
  void sleep_for(std::chrono::nanoseconds duration) override;

  // Counts the call and returns the error it must fail with, if any. Used by the files this
  // Env opens; not meant for tests.
  std::optional<OsError> record_call(EnvCall call, const std::string& path,
                                     const std::string& other_path = {});
  std::size_t write_chunk_limit() const;

 private:
  Env& base_;
  mutable std::mutex mutex_;
  std::array<std::size_t, kEnvCallKinds> counts_{};
  struct Armed {
    Fault fault;
    std::size_t to_skip;
  };
  std::vector<Armed> faults_;
  std::size_t write_chunk_limit_ = 0;
  SleepMode sleep_mode_ = SleepMode::kReal;
  std::chrono::nanoseconds clock_offset_{0};
  std::vector<std::chrono::nanoseconds> sleeps_;
  CallHook hook_;
};

}  // namespace test_support
