// The pilot end to end below the network: a prepared run opened by the adapter, the runner's
// journal and delivery runs, and a simulated game. Supported rewards are applied once; an
// unsupported one is parked as Rejected, also after a confirmed retry, and never reaches the game.
// A reward the game lost is restored once, and then the journal is left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "game_adapter/game_adapter.h"
#include "kestrune_client_core/delivery_run.h"
#include "simulated_game/simulated_game.h"
#include "support/prepared_run_fixture.h"

namespace game_adapter {
namespace {

using kestrune_client_core::DeliveryJournal;
using kestrune_client_core::DeliveryState;
using kestrune_client_core::received_effect_key;

using PilotDeliveryTest = game_adapter_test::DeliveringRunTest;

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
    for (int i = 0; i < steps; ++i) ASSERT_TRUE(step(journal));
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
