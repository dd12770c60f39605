#pragma once
// Run preparation: turns a player's patch archive into a run directory that later starts of the
// client name through its profile.json. The layout, below the run directory's canonical path:
//
//   profile.json                  the run profile
//   journal.json                  the delivery journal (written by the runner's host store only)
//   bridge/                       the bridge directory
//   bridge/runtime-config.json    the run's pinned configuration
//   bridge/client.lock            the lock a running client holds too
//
// A delivery journal is never written, replaced or removed here, and a directory whose
// configuration is missing or partial is left as it is for recovery.

#include <filesystem>
#include <string_view>

#include "kestrune_file_bridge/profile.h"
#include "tide_link/env/env.h"
#include "tide_link/result.h"

namespace game_adapter {

inline constexpr const char* kProfileFileName = "profile.json";
inline constexpr const char* kJournalFileName = "journal.json";
inline constexpr const char* kBridgeDirName = "bridge";
inline constexpr const char* kClientLockFileName = "client.lock";

// Validates the patch at `archive_path`, creates the run directory and its bridge directory,
// and, holding client.lock for the whole call, either writes a new run (runtime-config.json,
// then profile.json) or accepts the existing run prepared from the same patch, save and
// contract, rewriting profile.json only when `endpoint` changed. Returns the run's profile.
//
// Errors, each leaving the directory as it was apart from the directories and the lock file
// made: the archive's and patch rules' texts; operating-system texts; validate_profile's texts;
// "another client owns this run: {reason}"; "existing journal has no configuration; preserve it
// for recovery"; "incomplete existing run configuration; preserve its state for recovery";
// "selected patch/save/contract differs from existing run; state preserved"; the reading and
// writing texts of the documents ("frame exceeds 1 MiB" for a configuration that is too large).
// A failed write of profile.json in a new run leaves the runtime-config.json written before it.
// Runs on the caller's thread.
tide_link::Result<kestrune_file_bridge::Profile> prepare_run(
    const std::filesystem::path& archive_path, const std::filesystem::path& run_dir,
    std::string_view endpoint, std::string_view save, tide_link::Env& env = tide_link::posix_env());

}  // namespace game_adapter
