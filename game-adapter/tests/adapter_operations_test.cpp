// The operations the runner calls, against a simulated game: supported rewards reach the game,
// the others are refused without a word to the bridge, and lookups and observations are the
// bridge client's.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_adapter/game_adapter.h"
#include "game_adapter/supported_rewards.h"
#include "simulated_game/simulated_game.h"
#include "support/prepared_run_fixture.h"

namespace game_adapter {
namespace {

using game_adapter_test::slot_data_for;
using game_adapter_test::valid_patch;
using kestrune_client_core::Effect;
using kestrune_client_core::EffectOutcome;
using kestrune_client_core::HistoryItem;
using kestrune_client_core::SessionIdentity;
using tide_link::JsonArray;
using tide_link::JsonObject;
using tide_link::JsonValue;

// Gives each test an adapter and a simulated game in which locations 4 and 9 are already checked.
// Tests that deliver or observe call pair_with_fresh_game first, which fills in the session they
// use.
class AdapterOperationsTest : public game_adapter_test::AdapterWithGameTest {
 protected:
  void SetUp() override {
    AdapterWithGameTest::SetUp();
    game->set_checked_locations({4, 9});
  }

  // Pairs through the adapter and lets the game beat twice, so that its heartbeat is fresh; from
  // then on the game takes a turn at every pause of the client.
  void pair_with_fresh_game() {
    auto paired = adapter->check_session_against_patch({"Zolvin 2", "ZV2-7741-HOLLOW", 0, 3},
                                                       slot_data_for(valid_patch()));
    // A failed assertion leaves only this helper, not the test that called it; the failure is
    // still recorded.
    ASSERT_TRUE(paired) << paired.error();
    session = *paired;
    ASSERT_TRUE(game->tick());
    adapter->observe_game();  // the first heartbeat seen
    // This beat must come after the observation, so that the client's next look finds a heartbeat
    // that has moved on since the one it saw.
    ASSERT_TRUE(game->tick());
    // The game runs inside the client's own pauses, so it can answer a command while
    // deliver_effect is still waiting for the acknowledgement.
    env.on_sleep = [this] { ASSERT_TRUE(game->tick()); };
  }

  // The effect id is built from the index, so index 7 gives "received:7". Effects that are to be
  // counted apart therefore need different indices.
  Effect effect_of(std::int64_t item_id, std::uint64_t index = 0) {
    auto mapping = adapter->lookup_item_mapping(HistoryItem{index, item_id});
    EXPECT_TRUE(mapping) << mapping.error();
    EXPECT_TRUE(mapping->has_value());
    return Effect{"received:" + std::to_string(index), (*mapping)->kind, (*mapping)->payload};
  }

  // Looks in the game's save folder instead of asking the client, so the count is independent of
  // what the adapter reports.
  std::uint64_t applied_count(const Effect& effect) {
    return test_support::SimulatedGame::applied_count(dir / "saves", "save-brindle-1", effect.id);
  }

  SessionIdentity session;
};

TEST_F(AdapterOperationsTest, UnsupportedRewardIsRejectedWithoutTouchingTheBridge) {
  pair_with_fresh_game();
  // Item 219 lies outside both supported ranges, 1 to 188 and 501 to 513, yet it has a mapping.
  // The lookup succeeds, and the refusal has to come from the payload's false flag.
  const Effect effect = effect_of(219);
  ASSERT_NE(effect.payload.find("supported"), nullptr);
  EXPECT_EQ(*effect.payload.find("supported"), JsonValue(false));

  // Pairing and observing open files too, so the counts restart here and cover only the applied
  // check and the two deliveries.
  env.faults.reset_counts();
  auto held = adapter->is_effect_applied(effect);
  ASSERT_TRUE(held) << held.error();
  EXPECT_FALSE(*held);
  EXPECT_EQ(adapter->deliver_effect(session, effect),
            EffectOutcome::rejected("reward outside permanent-only Vantle pilot"));
  // A retry is refused in the same words.
  EXPECT_EQ(adapter->deliver_effect(session, effect),
            EffectOutcome::rejected("reward outside permanent-only Vantle pilot"));
  EXPECT_EQ(env.faults.calls(test_support::EnvCall::kOpen), 0u);  // no snapshot read, no write
  EXPECT_FALSE(std::filesystem::exists(profile.bridge_dir / "command.json"));
  EXPECT_EQ(game->commands_answered(), 0u);
}

TEST_F(AdapterOperationsTest, SupportedRewardsReachTheGameOnce) {
  pair_with_fresh_game();
  // These are the four ends of the two supported ranges. Each id also serves as the index, which
  // gives every effect its own id and lets its count start from zero.
  for (std::int64_t item_id : {188, 501, 1, 513}) {
    SCOPED_TRACE(item_id);
    const Effect effect = effect_of(item_id, static_cast<std::uint64_t>(item_id));
    // The same question is asked before and after the delivery and must turn from false to true.
    auto before = adapter->is_effect_applied(effect);
    ASSERT_TRUE(before) << before.error();
    EXPECT_FALSE(*before);
    EXPECT_EQ(adapter->deliver_effect(session, effect), EffectOutcome::applied());
    EXPECT_EQ(applied_count(effect), 1u);
    auto after = adapter->is_effect_applied(effect);
    ASSERT_TRUE(after) << after.error();
    EXPECT_TRUE(*after);
  }
}

TEST_F(AdapterOperationsTest, ObservationIsTheBridgeClientsView) {
  pair_with_fresh_game();
  const auto observed = adapter->observe_game();
  ASSERT_TRUE(observed.checked_locations) << observed.checked_locations.error();
  // The locations are those planted in SetUp, and the identity below must be the one that pairing
  // returned.
  EXPECT_EQ(*observed.checked_locations, (kestrune_client_core::LocationSet{4, 9}));
  ASSERT_TRUE(observed.identity) << observed.identity.error();
  EXPECT_EQ(*observed.identity, session);
  EXPECT_TRUE(observed.ready.is_ready());
  ASSERT_TRUE(observed.goal) << observed.goal.error();
  EXPECT_FALSE(*observed.goal);
}

TEST_F(AdapterOperationsTest, ItemWithoutMappingFailsTheLookup) {
  // Having no mapping differs from being unsupported: 219 is mapped but refused at delivery, while
  // 200 already fails here. 0 and 514 lie just outside the supported ranges, and -3 covers
  // negative ids.
  for (std::int64_t item_id : {200, 0, 514, -3}) {
    auto mapping = adapter->lookup_item_mapping(HistoryItem{7, item_id});
    ASSERT_FALSE(mapping) << item_id;
    EXPECT_EQ(mapping.error(),
              "unknown AP item " + std::to_string(item_id) + "; update agreed contract");
  }
}

TEST(SupportedPayload, OnlyTheBooleanTrueCounts) {
  struct Case {
    const char* name;
    JsonValue payload;
    bool supported;
  };
  // The look-alikes matter most: the string "true", the number 1, and a true that is not under the
  // "supported" key must all count as unsupported, and values that are not objects must be handled
  // as well.
  const std::vector<Case> cases = {
      {"true", JsonObject{{"supported", JsonValue(true)}}, true},
      {"true beside other members",
       JsonObject{{"item_id", JsonValue(5)}, {"supported", JsonValue(true)}}, true},
      {"false", JsonObject{{"supported", JsonValue(false)}}, false},
      {"missing", JsonObject{{"item_id", JsonValue(5)}}, false},
      {"the string true", JsonObject{{"supported", JsonValue("true")}}, false},
      {"the number 1", JsonObject{{"supported", JsonValue(1)}}, false},
      {"null", JsonObject{{"supported", JsonValue()}}, false},
      {"an array holding true", JsonArray{JsonValue(true)}, false},
      {"true itself", JsonValue(true), false},
      {"no payload", JsonValue(), false},
  };
  // The case name is printed on failure, since all cases share this one expectation.
  for (const Case& c : cases) EXPECT_EQ(is_supported_payload(c.payload), c.supported) << c.name;
}

}  // namespace
}  // namespace game_adapter
