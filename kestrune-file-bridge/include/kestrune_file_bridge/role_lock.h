#pragma once
// The lock file that keeps a bridge directory to one user at a time: "<role>.lock" in the
// directory, locked exclusively for as long as the returned file stays open. A running client
// and the run-preparation command take the same file, so they exclude each other too.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "tide_link/env/env.h"
#include "tide_link/result.h"

namespace kestrune_file_bridge {

// Creates `directory` with its parents, opens (never truncates) "<role>.lock" in it and locks
// it without waiting. Returns the open, locked file; dropping it releases the lock.
// Errors: the operating system's text when the directory or file cannot be made;
// "another <role> owns this bridge: lock acquisition failed because the operation would block"
// when another open file holds the lock, in this process or another;
// "another <role> owns this bridge: lock acquisition failed due to I/O error" for any other
// failure of the lock call. On failure nothing stays open.
tide_link::Result<std::unique_ptr<tide_link::OpenFile>> acquire_role_lock(
    tide_link::Env& env, const std::filesystem::path& directory, std::string_view role);

}  // namespace kestrune_file_bridge
