/*
 * Implements Env's file, directory, clock and process calls on top of POSIX. Opened files own
 * their descriptor and close it when destroyed, and failures come back as errno values wrapped in
 * OsError. Opening, reading, writing and locking start again when a signal interrupts them.
 * PosixEnv has no data members, and a single instance serves the whole process.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <thread>

#include "tide_link/env/env.h"

namespace tide_link {
namespace {

namespace fs = std::filesystem;

// Call this straight after the failing call, since a later library call may overwrite errno.
OsError last_error() { return OsError{errno}; }

class PosixFile final : public OpenFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    // An error from close is lost here; callers who need to know about it call close() themselves
    // first.
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would be a second owner and close the same descriptor again.
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  Result<std::size_t, OsError> write_some(std::string_view bytes) override {
    while (true) {
      // May take fewer bytes than offered; write_all() loops over the rest.
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return Err(last_error());
    }
  }

  Result<std::size_t, OsError> read_some(std::span<char> buffer) override {
    while (true) {
      const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      // For a non-empty buffer, 0 means end of file, which is what read_to_end() stops on.
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return Err(last_error());
    }
  }

  Result<std::size_t, OsError> read_at(std::uint64_t offset, std::span<char> buffer) override {
    // No file reaches past the largest off_t, so such an offset reads as end of file; the cast
    // below would make it negative.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 0u;
    while (true) {
      // pread leaves the file position alone, so this can be mixed with read_some().
      const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return Err(last_error());
    }
  }

  Result<std::uint64_t, OsError> size() override {
    struct stat info;
    if (::fstat(fd_, &info) != 0) return Err(last_error());
    return static_cast<std::uint64_t>(info.st_size);
  }

  Status<OsError> sync() override {
    if (::fsync(fd_) != 0) return Err(last_error());
    return ok_status();
  }

  // flock locks belong to the open file description, so a second open() of the same file in
  // this process conflicts too, and closing an unrelated descriptor of the file keeps the lock.
  Status<OsError> try_lock_exclusive() override {
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EINTR) return Err(last_error());
    }
    return ok_status();
  }

  Status<OsError> close() override {
    const int fd = fd_;
    // Cleared before closing so that the destructor doesn't close the number again, which by then
    // may belong to another file.
    fd_ = -1;
    // Linux releases the descriptor even when close fails, so it is never closed twice.
    if (::close(fd) != 0) return Err(last_error());
    return ok_status();
  }

 private:
  int fd_;
};

int open_flags(const OpenOptions& options) {
  // Keeps the descriptor from being inherited by programs this process executes.
  int flags = O_CLOEXEC;
  switch (options.access) {
    case OpenOptions::Access::kRead:
      flags |= O_RDONLY;
      break;
    case OpenOptions::Access::kWrite:
      flags |= O_WRONLY;
      break;
    case OpenOptions::Access::kReadWrite:
      flags |= O_RDWR;
      break;
  }
  if (options.create) flags |= O_CREAT;
  if (options.truncate) flags |= O_TRUNC;
  // Refuses a symbolic link only as the last component; links earlier in the path are still
  // followed.
  if (options.no_follow) flags |= O_NOFOLLOW;
  // Meant to go with create: together they fail with EEXIST if the path is already there.
  if (options.exclusive) flags |= O_EXCL;
  // Without O_NONBLOCK, opening a FIFO waits for its other end and a device may wait for its
  // line; O_NOCTTY keeps a terminal from becoming the process's controlling one.
  if (options.regular_only) flags |= O_NONBLOCK | O_NOCTTY;
  return flags;
}

// Judged on the opened descriptor, so that what was checked is what gets read.
Status<OsError> check_regular(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return Err(last_error());
  if (S_ISREG(info.st_mode)) return ok_status();
  // Directories get the usual EISDIR; FIFOs, sockets and devices have no fitting errno, so they
  // get the project's own code.
  return Err(OsError{S_ISDIR(info.st_mode) ? EISDIR : kNotRegularFile});
}

class PosixEnv final : public Env {
 public:
  Result<std::unique_ptr<OpenFile>, OsError> open(const fs::path& path,
                                                  const OpenOptions& options) override {
    int fd;
    do {
      // The mode matters only when a file is created, and the process's umask takes bits away from
      // it.
      fd = ::open(path.c_str(), open_flags(options), 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Err(last_error());
    // The file owns the descriptor before the check below, so a refused file is closed on return.
    auto file = std::make_unique<PosixFile>(fd);
    if (options.regular_only) {
      if (auto regular = check_regular(fd); !regular) return Err(regular.error());
    }
    return std::unique_ptr<OpenFile>(std::move(file));
  }

  Status<OsError> rename(const fs::path& from, const fs::path& to) override {
    // An existing target file is replaced in one step, so others see either the old or the new
    // file.
    if (::rename(from.c_str(), to.c_str()) != 0) return Err(last_error());
    return ok_status();
  }

  Status<OsError> remove(const fs::path& path) override {
    // Removes a file or an empty directory; a directory with entries is an error.
    if (::remove(path.c_str()) != 0) return Err(last_error());
    return ok_status();
  }

  Status<OsError> sync_directory(const fs::path& path) override {
    // Syncing the directory itself makes changes to its entries, such as a rename, last through a
    // crash; syncing the file alone needn't cover them.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Err(last_error());
    PosixFile directory(fd);
    if (auto synced = directory.sync(); !synced) return synced;
    // Closed by hand so that a close error is reported; after a failed sync the destructor closes
    // it.
    return directory.close();
  }

  Status<OsError> create_directories(const fs::path& path) override {
    if (path.empty()) return ok_status();
    // Walk down from the root, making each missing component; mkdir tells apart what is there.
    fs::path prefix;
    for (const fs::path& component : path) {
      // For /a/b this tries /, /a and /a/b in turn, and those that exist take the EEXIST path.
      prefix /= component;
      if (::mkdir(prefix.c_str(), 0777) == 0) continue;
      const int error = errno;
      if (error != EEXIST) return Err(OsError{error});
      struct stat info;
      // stat follows links, so a link to a directory counts as one.
      if (::stat(prefix.c_str(), &info) != 0) return Err(last_error());
      if (!S_ISDIR(info.st_mode)) return Err(OsError{ENOTDIR});
    }
    return ok_status();
  }

  Result<fs::path, OsError> canonical(const fs::path& path) override {
    // Every component must exist. Given a null buffer, realpath allocates the result, which has to
    // be released with free().
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return Err(last_error());
    fs::path result(resolved);
    std::free(resolved);
    return result;
  }

  Result<FileMetadata, OsError> metadata(const fs::path& path) override {
    struct stat info;
    // Follows links, so the result describes the target and not the link.
    if (::stat(path.c_str(), &info) != 0) return Err(last_error());
    FileMetadata result;
    result.is_directory = S_ISDIR(info.st_mode);
    result.is_regular = S_ISREG(info.st_mode);
    result.size = static_cast<std::uint64_t>(info.st_size);
    result.modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) +
            std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    return result;
  }

  std::uint32_t process_id() override { return static_cast<std::uint32_t>(::getpid()); }
  std::chrono::system_clock::time_point wall_now() override {
    return std::chrono::system_clock::now();
  }
  std::chrono::steady_clock::time_point monotonic_now() override {
    return std::chrono::steady_clock::now();
  }
  void sleep_for(std::chrono::nanoseconds duration) override {
    std::this_thread::sleep_for(duration);
  }
};

}  // namespace

Env& posix_env() {
  // Leaked on purpose: usable until the process ends, also from static destructors.
  static Env* env = new PosixEnv();
  return *env;
}

}  // namespace tide_link
