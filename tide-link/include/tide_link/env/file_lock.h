#pragma once
// Lock files: a file that one process at a time holds open and exclusively locked, to keep a
// second client away from a journal or a bridge directory. The lock lasts as long as the
// returned file stays open; its content is never read or written.

#include <filesystem>
#include <memory>
#include <string>

#include "tide_link/env/env.h"
#include "tide_link/result.h"

namespace tide_link {

struct LockFileError {
  enum class Step { kOpen, kLock };
  Step step;      // kOpen: the file could not be opened; kLock: the lock was refused
  OsError error;  // the system's error of that step
};

// Opens `path` for reading and writing (created when missing, never truncated) and locks it
// without waiting. A link at `path` is not followed (ELOOP), so a planted one cannot make the
// file elsewhere; anything but a regular file is refused (EISDIR, kNotRegularFile) without
// waiting on it. On failure nothing stays open.
Result<std::unique_ptr<OpenFile>, LockFileError> open_locked_file(
    Env& env, const std::filesystem::path& path);

// Why a lock was refused: "lock acquisition failed because the operation would block" when
// another open file holds it (in this process or another), else "lock acquisition failed due to
// I/O error".
std::string lock_refusal_reason(const OsError& error);

}  // namespace tide_link
