/*
 * Opens a file and takes an exclusive lock on it without waiting, reporting which of the two steps
 * failed.
 */
#include "tide_link/env/file_lock.h"

#include <cerrno>

namespace tide_link {

Result<std::unique_ptr<OpenFile>, LockFileError> open_locked_file(
    Env& env, const std::filesystem::path& path) {
  auto file = env.open(path, OpenOptions::lock_file());
  if (!file) return Err(LockFileError{LockFileError::Step::kOpen, file.error()});
  if (auto locked = (*file)->try_lock_exclusive(); !locked) {
    return Err(LockFileError{LockFileError::Step::kLock, locked.error()});
  }
  // The lock lasts only while this file is open, so the caller must hold on to it.
  return std::move(*file);
}

std::string lock_refusal_reason(const OsError& error) {
  if (error.code == EWOULDBLOCK || error.code == EAGAIN) {
    return "lock acquisition failed because the operation would block";
  }
  return "lock acquisition failed due to I/O error";
}

}  // namespace tide_link
