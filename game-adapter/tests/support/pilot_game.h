#pragma once
// The simulated game as the tests of a prepared run start it: on the run's bridge folder, with
// the capabilities the pilot pairs with, and its saves in `save_dir`.

#include <filesystem>
#include <memory>
#include <string>

#include "game_adapter/pinned_contract.h"
#include "kestrune_file_bridge/profile.h"
#include "simulated_game/simulated_game.h"

namespace game_adapter_test {

// A new run of the game process under `boot`; a game started again on the same `save_dir` finds
// the saves of the last run.
inline std::unique_ptr<test_support::SimulatedGame> start_pilot_game(
    const kestrune_file_bridge::Profile& profile, const std::filesystem::path& save_dir,
    const std::string& boot) {
  test_support::SimulatedGameOptions options;
  options.bridge_dir = profile.bridge_dir;
  options.save_dir = save_dir;
  options.boot = boot;
  options.capabilities = game_adapter::kPilotCapabilities;
  return std::make_unique<test_support::SimulatedGame>(tide_link::posix_env(), options);
}

}  // namespace game_adapter_test
