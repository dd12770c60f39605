#pragma once
// A run prepared from the valid patch in a temporary directory, for the tests of the adapter
// that opens it; the adapter opened over it beside a simulated game that reports the pilot's
// capabilities; and the two driven as the runner drives them, with a journal.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fault_env/temp_dir.h"
#include "game_adapter/game_adapter.h"
#include "game_adapter/pinned_contract.h"
#include "game_adapter/run_preparation.h"
#include "game_adapter/runtime_config.h"
#include "kestrune_client_core/delivery_run.h"
#include "kestrune_client_core/host_store.h"
#include "kestrune_client_core/item_history.h"
#include "kestrune_file_bridge/profile.h"
#include "pilot_game.h"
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
    start_game("boot-1");
  }

  // A new run of the game process, under `boot`, with the saves of the last one. The client's
  // bridge files stay as they are.
  void start_game(const std::string& boot) {
    game = start_pilot_game(profile, dir / "saves", boot);
  }

  TurnTakingEnv env;
  std::optional<game_adapter::GameAdapter> adapter;
  std::unique_ptr<test_support::SimulatedGame> game;
};

// The adapter and the game as the runner's steps drive them: pairing binds a journal, and the
// game takes a turn before each delivery run and at every pause of the client.
class DeliveringRunTest : public AdapterWithGameTest {
 protected:
  void SetUp() override {
    AdapterWithGameTest::SetUp();
    store.emplace(profile.journal_path, env);
  }

  // Pairs as the runner does and enters `history` into the bound journal.
  kestrune_client_core::DeliveryJournal pair_and_enqueue(
      const std::vector<kestrune_client_core::HistoryItem>& history) {
    const tide_link::JsonValue slot_data = slot_data_for(valid_patch());
    EXPECT_TRUE(adapter->check_slot_data_against_patch(slot_data));
    auto identity =
        adapter->check_session_against_patch({"Zolvin 2", "ZV2-7741-HOLLOW", 0, 3}, slot_data);
    EXPECT_TRUE(identity) << identity.error();
    auto bound = store->bind(*identity);
    EXPECT_TRUE(bound) << bound.error();
    auto journal = kestrune_client_core::reconcile_snapshot(*identity, *bound);
    EXPECT_TRUE(journal);
    auto entered = kestrune_client_core::enqueue_history(*journal, *adapter, history);
    EXPECT_TRUE(entered) << entered.error();
    env.on_sleep = [this] { ASSERT_TRUE(game->tick()); };
    return std::move(*journal);
  }

  // One runner step's delivery run, the game taking a turn before it.
  tide_link::Result<kestrune_client_core::DeliveryReport, kestrune_client_core::EffectError> step(
      kestrune_client_core::DeliveryJournal& journal) {
    EXPECT_TRUE(game->tick());
    return kestrune_client_core::run_deliveries(journal, *adapter, *store);
  }

  // Delivery runs until no record is Pending; at most `runs` of them.
  void deliver(kestrune_client_core::DeliveryJournal& journal, int runs = 20) {
    for (int run = 0; run < runs; ++run) {
      ASSERT_TRUE(step(journal));
      bool pending = false;
      for (const auto& [id, record] : journal.records) {
        pending |= record.state == kestrune_client_core::DeliveryState::pending();
      }
      if (!pending) return;
    }
    FAIL() << "records still pending";
  }

  // How often the game applied the effect of history item `index`, by its save.
  std::uint64_t applied(std::uint64_t index) {
    return test_support::SimulatedGame::applied_count(
        dir / "saves", profile.save, kestrune_client_core::received_effect_key(index));
  }

  std::optional<kestrune_client_core::HostStore> store;
};

}  // namespace game_adapter_test
