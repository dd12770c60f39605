/*
 * Puts each file operation to record_call(), which runs the hook, counts the call and looks for a
 * due fault, and forwards it to the base Env if there is none. Files opened here are wrapped in
 * FaultFile, so that calls on them take the same path and share the same counters and faults. One
 * mutex guards that state. Virtual sleeps move an offset that both clocks add to the base time.
 */
#include "fault_env/fault_env.h"

#include <algorithm>

namespace test_support {
namespace {

namespace fs = std::filesystem;
using tide_link::Err;
using tide_link::Result;
using tide_link::Status;

// Wraps a file of the base Env; every call is first put to the FaultEnv that opened it.
class FaultFile final : public OpenFile {
 public:
  // Keeps a reference to the FaultEnv, which must outlive the files it opened.
  FaultFile(FaultEnv& env, std::unique_ptr<OpenFile> base, std::string path)
      : env_(env), base_(std::move(base)), path_(std::move(path)) {}

  Result<std::size_t, OsError> write_some(std::string_view bytes) override {
    if (auto fault = env_.record_call(EnvCall::kWrite, path_)) return Err(*fault);
    // A short write is a success with a smaller count. With a limit of 4, a loop writing 10 bytes
    // makes three calls, of 4, 4 and 2 bytes, each counted as kWrite.
    if (const std::size_t limit = env_.write_chunk_limit(); limit != 0 && bytes.size() > limit) {
      bytes = bytes.substr(0, limit);
    }
    return base_->write_some(bytes);
  }
  Result<std::size_t, OsError> read_some(std::span<char> buffer) override {
    if (auto fault = env_.record_call(EnvCall::kRead, path_)) return Err(*fault);
    return base_->read_some(buffer);
  }
  Result<std::size_t, OsError> read_at(std::uint64_t offset, std::span<char> buffer) override {
    if (auto fault = env_.record_call(EnvCall::kRead, path_)) return Err(*fault);
    return base_->read_at(offset, buffer);
  }
  Result<std::uint64_t, OsError> size() override {
    if (auto fault = env_.record_call(EnvCall::kMetadata, path_)) return Err(*fault);
    return base_->size();
  }
  Status<OsError> sync() override {
    if (auto fault = env_.record_call(EnvCall::kSync, path_)) return Err(*fault);
    return base_->sync();
  }
  Status<OsError> try_lock_exclusive() override {
    if (auto fault = env_.record_call(EnvCall::kLock, path_)) return Err(*fault);
    return base_->try_lock_exclusive();
  }
  Status<OsError> close() override {
    // A failed close still releases the file, as it does on POSIX.
    auto fault = env_.record_call(EnvCall::kClose, path_);
    auto closed = base_->close();
    if (fault) return Err(*fault);
    return closed;
  }

 private:
  FaultEnv& env_;
  std::unique_ptr<OpenFile> base_;
  std::string path_;
};

}  // namespace

FaultEnv::FaultEnv(Env& base) : base_(base) {}

void FaultEnv::inject(Fault fault) {
  std::lock_guard lock(mutex_);
  // Turns nth into the number of matching calls to let through: 1 gives 0, 3 gives 2. Zero is
  // treated as 1, since subtracting from it would wrap around.
  const std::size_t to_skip = fault.nth == 0 ? 0 : fault.nth - 1;
  faults_.push_back({std::move(fault), to_skip});
}

void FaultEnv::clear_faults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::size_t FaultEnv::calls(EnvCall call) const {
  std::lock_guard lock(mutex_);
  return counts_[static_cast<std::size_t>(call)];
}

// Armed faults keep their progress and sleeps() keeps its list; just the counters go back to zero.
void FaultEnv::reset_counts() {
  std::lock_guard lock(mutex_);
  counts_.fill(0);
}

void FaultEnv::limit_write_chunk(std::size_t max_bytes) {
  std::lock_guard lock(mutex_);
  write_chunk_limit_ = max_bytes;
}

std::size_t FaultEnv::write_chunk_limit() const {
  std::lock_guard lock(mutex_);
  return write_chunk_limit_;
}

void FaultEnv::set_sleep_mode(SleepMode mode) {
  std::lock_guard lock(mutex_);
  sleep_mode_ = mode;
}

std::vector<std::chrono::nanoseconds> FaultEnv::sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

void FaultEnv::set_call_hook(CallHook hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

std::optional<OsError> FaultEnv::record_call(EnvCall call, const std::string& path,
                                             const std::string& other_path) {
  CallHook hook;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the hook runs unlocked: it may block while other threads go on using this
    // Env. The call is counted after the hook returns, so one still held in the hook does not show
    // in calls() yet.
    hook = hook_;
  }
  if (hook) hook(call, path);
  std::lock_guard lock(mutex_);
  ++counts_[static_cast<std::size_t>(call)];
  // Faults are tried in the order they were injected, and the first one due ends the search, so
  // later ones do not count that call. Example: with rename faults of nth 1 and nth 2, the first
  // rename fails by the first fault, the second uses up the other's skip and passes, and the third
  // fails.
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    const Fault& fault = it->fault;
    if (fault.call != call) continue;
    const bool path_matches = fault.path_contains.empty() ||
                              path.find(fault.path_contains) != std::string::npos ||
                              other_path.find(fault.path_contains) != std::string::npos;
    if (!path_matches) continue;
    if (it->to_skip > 0) {
      --it->to_skip;
      continue;
    }
    // Copied before the erase, which destroys the element that fault refers to. A persistent fault
    // stays with nothing left to skip, so it fires again on the next match.
    const OsError error{fault.code};
    if (!fault.persistent) faults_.erase(it);
    return error;
  }
  return std::nullopt;
}

Result<std::unique_ptr<OpenFile>, OsError> FaultEnv::open(const fs::path& path,
                                                          const OpenOptions& options) {
  // An injected failure returns before the base is asked, so nothing is opened or created. The
  // path is kept with the file so that path_contains also matches later calls on it.
  if (auto fault = record_call(EnvCall::kOpen, path.string())) return Err(*fault);
  auto file = base_.open(path, options);
  if (!file) return Err(file.error());
  return std::unique_ptr<OpenFile>(
      std::make_unique<FaultFile>(*this, std::move(*file), path.string()));
}

Status<OsError> FaultEnv::rename(const fs::path& from, const fs::path& to) {
  if (auto fault = record_call(EnvCall::kRename, from.string(), to.string())) return Err(*fault);
  return base_.rename(from, to);
}

Status<OsError> FaultEnv::remove(const fs::path& path) {
  if (auto fault = record_call(EnvCall::kRemove, path.string())) return Err(*fault);
  return base_.remove(path);
}

Status<OsError> FaultEnv::sync_directory(const fs::path& path) {
  if (auto fault = record_call(EnvCall::kSyncDirectory, path.string())) return Err(*fault);
  return base_.sync_directory(path);
}

Status<OsError> FaultEnv::create_directories(const fs::path& path) {
  if (auto fault = record_call(EnvCall::kCreateDirectories, path.string())) return Err(*fault);
  return base_.create_directories(path);
}

Result<fs::path, OsError> FaultEnv::canonical(const fs::path& path) {
  if (auto fault = record_call(EnvCall::kCanonical, path.string())) return Err(*fault);
  return base_.canonical(path);
}

Result<tide_link::FileMetadata, OsError> FaultEnv::metadata(const fs::path& path) {
  if (auto fault = record_call(EnvCall::kMetadata, path.string())) return Err(*fault);
  return base_.metadata(path);
}

std::uint32_t FaultEnv::process_id() { return base_.process_id(); }

// The offset is the sum of all virtual sleeps and is added to both clocks alike: after sleeps of
// 50 ms and 100 ms they run 150 ms ahead of the base. It remains after a switch back to kReal.
std::chrono::system_clock::time_point FaultEnv::wall_now() {
  std::lock_guard lock(mutex_);
  return base_.wall_now() +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(clock_offset_);
}

std::chrono::steady_clock::time_point FaultEnv::monotonic_now() {
  std::lock_guard lock(mutex_);
  return base_.monotonic_now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(clock_offset_);
}

void FaultEnv::sleep_for(std::chrono::nanoseconds duration) {
  (void)record_call(EnvCall::kSleep, {});  // counted only: a sleep cannot fail
  SleepMode mode;
  {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(duration);
    mode = sleep_mode_;
    if (mode == SleepMode::kVirtual) clock_offset_ += duration;
  }
  // Sleeps without the lock, so other threads can use this Env meanwhile.
  if (mode == SleepMode::kReal) base_.sleep_for(duration);
}

}  // namespace test_support
