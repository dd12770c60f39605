#pragma once
// Files of a run directory for the tests of preparation and of the prepared run: whole files read
// and written, and an Env in which a simulated game takes its turn whenever the client pauses.
// The patch archive on disk and the slot data for a patch come with the patch fixture.

#include <filesystem>
#include <map>
#include <string>

#include "fault_env/turn_taking_env.h"
#include "tide_link/json/json_value.h"
#include "zolvin_patch_fixture/valid_patch.h"

namespace game_adapter_test {

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// Every regular file below `dir` (relative path to content), to show what a call changed.
std::map<std::string, std::string> tree_contents(const std::filesystem::path& dir);

using test_support::TurnTakingEnv;

}  // namespace game_adapter_test
