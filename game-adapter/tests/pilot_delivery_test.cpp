// The pilot end to end below the network: a prepared run opened by the adapter, the runner's
// journal and delivery runs, and a simulated game. Supported rewards are applied once; an
// unsupported one is parked as Rejected, also after a confirmed retry, and never reaches the game.
// A reward the game lost is restored once, and then the journal is left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "game_adapter/game_adapter.h"
#include "kestrune_client_core/delivery_run.h"
#include "kestrune_client_core/host_store.h"
#include "kestrune_client_core/item_history.h"
#include "simulated_game/simulated_game.h"
#include "support/prepared_run_fixture.h"

namespace game_adapter {
namespace {

using game_adapter_test::slot_data_for;
using game_adapter_test::valid_patch;
using kestrune_client_core::DeliveryJournal;
using kestrune_client_core::DeliveryState;
using kestrune_client_core::HistoryItem;
using kestrune_client_core::received_effect_key;

class PilotDeliveryTest : public game_adapter_test::AdapterWithGameTest {
 protected:
  void SetUp() override {
    AdapterWithGameTest::SetUp();
    store.emplace(profile.journal_path, env);
  }

  // Pairs as the runner does and enters `history` into the bound journal.
  DeliveryJournal pair_and_enqueue(const std::vector<HistoryItem>& history) {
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

  // Delivery runs, the game taking a turn before each, until no record is Pending; at most
  // `runs` of them.
  void deliver(DeliveryJournal& journal, int runs = 20) {
    for (int run = 0; run < runs; ++run) {
      ASSERT_TRUE(game->tick());
      auto report = kestrune_client_core::run_deliveries(journal, *adapter, *store);
      ASSERT_TRUE(report);
      bool pending = false;
      for (const auto& [id, record] : journal.records) {
        pending |= record.state == DeliveryState::pending();
      }
      if (!pending) return;
    }
    FAIL() << "records still pending";
  }

  std::uint64_t applied(std::uint64_t index) {
    return test_support::SimulatedGame::applied_count(dir / "saves", "save-brindle-1",
                                                      received_effect_key(index));
  }

  std::optional<kestrune_client_core::HostStore> store;
};

TEST_F(PilotDeliveryTest, SupportedRewardsAreAppliedOnceAndOthersParked) {
  DeliveryJournal journal = pair_and_enqueue({{0, 188}, {1, 219}, {2, 501}, {3, 188}});
  deliver(journal);

  const DeliveryState rejected =
      DeliveryState::rejected("reward outside permanent-only Vantle pilot");
  EXPECT_EQ(journal.records.at(received_effect_key(0)).state, DeliveryState::completed());
  EXPECT_EQ(journal.records.at(received_effect_key(1)).state, rejected);
  EXPECT_EQ(journal.records.at(received_effect_key(2)).state, DeliveryState::completed());
  EXPECT_EQ(journal.records.at(received_effect_key(3)).state, DeliveryState::completed());
  EXPECT_EQ(applied(0), 1u);
  EXPECT_EQ(applied(1), 0u);
  EXPECT_EQ(applied(2), 1u);
  EXPECT_EQ(applied(3), 1u);

  // A confirmed retry of the parked reward is refused in the same words.
  ASSERT_TRUE(kestrune_client_core::retry_effect(&journal, received_effect_key(1), true, *store));
  deliver(journal);
  EXPECT_EQ(journal.records.at(received_effect_key(1)).state, rejected);
  EXPECT_EQ(applied(1), 0u);
  EXPECT_EQ(applied(0), 1u);
}

TEST_F(PilotDeliveryTest, AResultTheGameLostIsRestoredOnceAndTheJournalSettles) {
  DeliveryJournal journal = pair_and_enqueue({{0, 188}});
  deliver(journal);
  ASSERT_EQ(applied(0), 1u);
  int journal_writes = 0;
  env.on_rename = [&](const std::filesystem::path& to) {
    if (to.filename() == profile.journal_path.filename()) ++journal_writes;
  };
  const auto run_steps = [&](int steps) {
    for (int step = 0; step < steps; ++step) {
      ASSERT_TRUE(game->tick());
      ASSERT_TRUE(kestrune_client_core::run_deliveries(journal, *adapter, *store));
    }
  };

  // The save keeps the receipt but not the reward, as after a rolled-back save.
  ASSERT_TRUE(game->lose_result(received_effect_key(0)));
  run_steps(3);
  EXPECT_EQ(applied(0), 2u) << "restored exactly once";
  EXPECT_EQ(journal_writes, 2) << "Uncertain before the restore, Completed after it";
  EXPECT_EQ(journal.records.at(received_effect_key(0)).state, DeliveryState::completed());

  // Held again: later steps deliver nothing and write nothing.
  const std::uint64_t answered = game->commands_answered();
  run_steps(5);
  EXPECT_EQ(journal_writes, 2);
  EXPECT_EQ(game->commands_answered(), answered);
  EXPECT_EQ(applied(0), 2u);
}

}  // namespace
}  // namespace game_adapter
