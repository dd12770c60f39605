/*
 * Creates the directory if needed and locks the file named after the role in it, so different
 * roles can share one directory. The open file passes to the caller, who owns it from then on.
 */
#include "kestrune_file_bridge/role_lock.h"

#include "tide_link/env/file_lock.h"

namespace kestrune_file_bridge {

using tide_link::Err;

tide_link::Result<std::unique_ptr<tide_link::OpenFile>> acquire_role_lock(
    tide_link::Env& env, const std::filesystem::path& directory, std::string_view role) {
  if (auto made = env.create_directories(directory); !made) return Err(made.error().text());
  auto locked = tide_link::open_locked_file(env, directory / (std::string(role) + ".lock"));
  if (!locked) {
    const tide_link::LockFileError& failure = locked.error();
    // Failing to open the file is reported as it stands; failing at another step is worded as the
    // role being taken.
    if (failure.step == tide_link::LockFileError::Step::kOpen) return Err(failure.error.text());
    return Err("another " + std::string(role) +
               " owns this bridge: " + tide_link::lock_refusal_reason(failure.error));
  }
  return std::move(*locked);
}

}  // namespace kestrune_file_bridge
