#pragma once
// The one seam between the program and the operating system's files, locks, process and
// clocks. Production code takes an `Env&` (usually `posix_env()`); tests pass a wrapper that
// injects failures or counts calls. Nothing else in the project calls open, rename, fsync or
// sleep directly.
//
// Every operation returns its errno as an OsError; none throws. An Env and the files it opens
// may be used from several threads, but one OpenFile by one thread at a time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "tide_link/env/os_error.h"
#include "tide_link/result.h"

namespace tide_link {

// How a file is opened. The named constructors cover every use in the project.
struct OpenOptions {
  enum class Access { kRead, kWrite, kReadWrite };
  Access access = Access::kRead;
  bool create = false;     // create the file when it is missing (mode 0666 less the umask)
  bool truncate = false;   // empty an existing file
  bool no_follow = false;  // refuse when the last path component is a symbolic link (ELOOP)
  bool exclusive = false;  // with create: refuse when anything, a link too, exists there (EEXIST)
  // Opened without blocking, so that a FIFO or a device cannot hold the open, and refused unless
  // the opened file is a regular file: a directory with EISDIR, anything else with
  // kNotRegularFile. For files another program controls.
  bool regular_only = false;

  // An existing regular file, for reading. Every reader of a document uses this.
  static OpenOptions read() { return {Access::kRead, false, false, false, false, true}; }
  // A scratch file to be renamed over a target: created or emptied, write only, and never
  // through a planted link.
  static OpenOptions replace_no_follow() { return {Access::kWrite, true, true, true}; }
  // A new scratch file of its own: created, write only, refused when the name is taken.
  static OpenOptions create_new_no_follow() { return {Access::kWrite, true, false, true, true}; }
  // A lock file: read and write, created when missing, never emptied, never through a link,
  // and only a regular file.
  static OpenOptions lock_file() { return {Access::kReadWrite, true, false, true, false, true}; }
};

struct FileMetadata {
  bool is_directory = false;
  bool is_regular = false;
  std::uint64_t size = 0;
  std::chrono::system_clock::time_point modified;
};

// An open file. Destroying it closes it and ignores any error; call close() to see the error.
class OpenFile {
 public:
  virtual ~OpenFile() = default;

  // Writes some of `bytes` (at least one byte unless `bytes` is empty) and returns how many.
  // Interrupted calls are repeated inside. See write_all for the full loop.
  virtual Result<std::size_t, OsError> write_some(std::string_view bytes) = 0;
  // Reads up to buffer.size() bytes; 0 means the end of the file.
  virtual Result<std::size_t, OsError> read_some(std::span<char> buffer) = 0;
  // Reads up to buffer.size() bytes from `offset` on, leaving the position of read_some alone;
  // 0 means the end of the file.
  virtual Result<std::size_t, OsError> read_at(std::uint64_t offset, std::span<char> buffer) = 0;
  // The file's size now, in bytes.
  virtual Result<std::uint64_t, OsError> size() = 0;
  // Flushes the file's data and metadata to the device (fsync).
  virtual Status<OsError> sync() = 0;
  // Takes an exclusive lock over the whole file without waiting. The lock belongs to this
  // open file: another OpenFile of the same file, also in this process, is refused with
  // EWOULDBLOCK while this one holds it. Closing the file releases it.
  virtual Status<OsError> try_lock_exclusive() = 0;
  // Closes the file and reports the system's verdict. The file is closed afterwards either
  // way; every later call fails with EBADF.
  virtual Status<OsError> close() = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  virtual Result<std::unique_ptr<OpenFile>, OsError> open(const std::filesystem::path& path,
                                                          const OpenOptions& options) = 0;
  // Renames `from` to `to`, replacing a file at `to` in one step (rename(2)).
  virtual Status<OsError> rename(const std::filesystem::path& from,
                                 const std::filesystem::path& to) = 0;
  // Removes a file or an empty directory.
  virtual Status<OsError> remove(const std::filesystem::path& path) = 0;
  // Flushes a directory's entries to the device, so that a rename or creation in it lasts.
  virtual Status<OsError> sync_directory(const std::filesystem::path& path) = 0;
  // Creates the directory and every missing ancestor; directories that exist are fine. A
  // non-directory in the way fails with ENOTDIR or EEXIST.
  virtual Status<OsError> create_directories(const std::filesystem::path& path) = 0;
  // The absolute path with every link and "." or ".." resolved; the path must exist.
  virtual Result<std::filesystem::path, OsError> canonical(const std::filesystem::path& path) = 0;
  // Metadata of the file that `path` names, following links; ENOENT when there is none.
  virtual Result<FileMetadata, OsError> metadata(const std::filesystem::path& path) = 0;

  virtual std::uint32_t process_id() = 0;
  virtual std::chrono::system_clock::time_point wall_now() = 0;
  virtual std::chrono::steady_clock::time_point monotonic_now() = 0;
  virtual void sleep_for(std::chrono::nanoseconds duration) = 0;
};

// The process-wide POSIX implementation. Never destroyed; safe from any thread.
Env& posix_env();

}  // namespace tide_link
