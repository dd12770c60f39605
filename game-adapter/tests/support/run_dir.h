#pragma once
// Files of a run directory for the tests of preparation and of the prepared run: the patch
// archive written to disk, whole files read and written, the slot data the server sends for a
// patch, and an Env in which a simulated game takes its turn whenever the client pauses.

#include <filesystem>
#include <map>
#include <string>

#include "fault_env/turn_taking_env.h"
#include "tide_link/json/json_value.h"

namespace game_adapter_test {

// Writes the archive around `patch` (compact JSON in a deflated "patch.apzol2") to `path`.
void write_patch_archive(const std::filesystem::path& path, const tide_link::JsonValue& patch);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// Every regular file below `dir` (relative path to content), to show what a call changed.
std::map<std::string, std::string> tree_contents(const std::filesystem::path& dir);

// The slot data a server sends for `patch`: its debt, cave_keys, progressive_globes, caves,
// onion_locations, sublevels and buried_treasure_locations, and weapons_in_pool 0.
tide_link::JsonValue slot_data_for(const tide_link::JsonValue& patch);

using test_support::TurnTakingEnv;

}  // namespace game_adapter_test
