#pragma once
// A run prepared from the valid patch in a temporary directory, for the tests of the adapter
// that opens it; and the adapter opened over it beside a simulated game that reports the pilot's
// capabilities.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "fault_env/temp_dir.h"
#include "game_adapter/game_adapter.h"
#include "game_adapter/pinned_contract.h"
#include "game_adapter/run_preparation.h"
#include "game_adapter/runtime_config.h"
#include "kestrune_file_bridge/profile.h"
#include "run_dir.h"
#include "simulated_game/simulated_game.h"
#include "zolvin_patch_fixture/valid_patch.h"

namespace game_adapter_test {

class PreparedRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_patch_archive(dir / "original.apzol2", valid_patch());
    auto prepared = game_adapter::prepare_run(dir / "original.apzol2", dir / "run",
                                              "ws://localhost:38281", "save-brindle-1");
    ASSERT_TRUE(prepared) << prepared.error();
    profile = *prepared;
  }

  std::filesystem::path config_path() const {
    return profile.bridge_dir / game_adapter::kRuntimeConfigFileName;
  }

  test_support::TempDir dir;
  kestrune_file_bridge::Profile profile;
};

class AdapterWithGameTest : public PreparedRunTest {
 protected:
  void SetUp() override {
    PreparedRunTest::SetUp();
    auto opened = game_adapter::open_prepared_run(profile, env);
    ASSERT_TRUE(opened) << opened.error();
    adapter.emplace(std::move(*opened));
    test_support::SimulatedGameOptions options;
    options.bridge_dir = profile.bridge_dir;
    options.save_dir = dir / "saves";
    options.boot = "boot-1";
    options.capabilities = game_adapter::kPilotCapabilities;
    game = std::make_unique<test_support::SimulatedGame>(tide_link::posix_env(), options);
  }

  TurnTakingEnv env;
  std::optional<game_adapter::GameAdapter> adapter;
  std::unique_ptr<test_support::SimulatedGame> game;
};

}  // namespace game_adapter_test
