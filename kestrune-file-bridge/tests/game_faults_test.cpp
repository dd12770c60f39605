// What the client makes of a game that misbehaves, played by the simulated game's fault switches.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge_fixture.h"

namespace kestrune_file_bridge::testing {
namespace {

using kestrune_client_core::EffectOutcome;

// `fault` is applied to a game that the client already takes as fresh, so a failing poll
// afterwards is due to that fault.
struct SnapshotFaultCase {
  const char* name;
  std::function<void(test_support::SimulatedGame&)> fault;
  std::string error_start;  // the poll after the fault fails with a text starting so
};

class GameFaultTest : public BridgeTest {};

TEST_F(GameFaultTest, SnapshotsOfAMisbehavingGameAreNotUsed) {
  const std::string path = (dir / "bridge" / "snapshot.json").string();
  const std::vector<SnapshotFaultCase> cases = {
      {"new boot", [](auto& g) { g.restart_boot(); }, "waiting for fresh advancing game heartbeat"},
      {"extra top-level key", [](auto& g) { g.faults().extra_snapshot_key = true; },
       path + ": unknown field `fps`"},
      {"half-written file", [](auto& g) { g.faults().half_written_snapshot = true; },
       path + ": EOF while parsing"},
  };
  for (const auto& c : cases) {
    // Pairing anew in each round gives the client a new baseline, whatever boot or snapshot the
    // previous case left behind.
    pair_with_fresh_game();
    c.fault(*game);
    ASSERT_TRUE(game->tick());
    auto polled = client->poll_snapshot();
    ASSERT_FALSE(polled) << c.name;
    // A prefix test: what follows the listed text, such as details from the parser, is left open.
    EXPECT_EQ(polled.error().rfind(c.error_start, 0), 0u) << c.name << ": " << polled.error();
    // Resets the switches so that the next pairing sees sound snapshots again. The changed boot is
    // no switch and stays, which the new baseline absorbs.
    game->faults() = {};
  }
}

TEST_F(GameFaultTest, AStaleChallengeIsRefusedAfterANewPairing) {
  pair_with_fresh_game();
  game->faults().stale_challenge = true;
  // The second pairing issues a new challenge while the game keeps answering with the first one,
  // so its snapshot belongs to a session the client has left.
  pair();
  ASSERT_TRUE(game->tick());
  EXPECT_EQ(client->poll_snapshot().error(), "snapshot session/challenge/contract mismatch");
}

TEST_F(GameFaultTest, AFrozenHeartbeatGoesStaleOnTheClientsClock) {
  pair_with_fresh_game();
  game->faults().frozen_heartbeat = true;
  ASSERT_TRUE(game->tick());
  // Still fresh without a rise, because the last one is recent enough on the client's clock.
  EXPECT_TRUE(client->poll_snapshot());
  // Moves the virtual clock only. The turn after it publishes a snapshot with the same heartbeat,
  // and that does not help: freshness is renewed by a rise, not by a new file.
  env.faults.sleep_for(std::chrono::milliseconds(2000));
  ASSERT_TRUE(game->tick());
  EXPECT_EQ(client->poll_snapshot().error(), "waiting for fresh advancing game heartbeat");
  // A delivery then refuses before it publishes anything.
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect()),
            EffectOutcome::not_ready("waiting for fresh advancing game heartbeat"));
}

TEST_F(GameFaultTest, AReceiptRecordedWithFloatsDoesNotMatch) {
  pair_with_fresh_game();
  game_answers_during_pauses();
  game->faults().float_in_receipts = true;
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect()), EffectOutcome::applied());
  // The ack was in order, so the delivery counted as applied. The later question compares the
  // stored payload, and a mismatch there gives an error instead of a plain "not applied".
  EXPECT_EQ(client->is_effect_applied(test_effect()).error(), "receipt payload mismatch");
}

TEST_F(GameFaultTest, ACrashBetweenApplyingAndAcknowledgingLeavesTheReceipt) {
  pair_with_fresh_game();
  game->faults().crash_after_apply = true;
  bool crashed = false;
  env.on_sleep = [&] {
    if (crashed) return;  // a crashed game takes no more turns
    auto turn = game->tick();
    ASSERT_TRUE(turn);
    crashed = *turn == test_support::TickResult::kCrashed;
  };
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect()),
            EffectOutcome::uncertain(
                "command queued; durable acknowledgement timed out; explicit recovery required"));
  // Without this check, the timeout above could have come from something other than the crash.
  ASSERT_TRUE(crashed);

  // The game comes back as a new run with the same save; the old command is not its to answer.
  test_support::SimulatedGameOptions options;
  // The same two directories as before: the receipt lives in the saves, and the unanswered command
  // still lies in the bridge folder.
  options.bridge_dir = profile.bridge_dir;
  options.save_dir = dir / "saves";
  options.boot = "boot-2";
  game = std::make_unique<test_support::SimulatedGame>(tide_link::posix_env(), options);
  // From here the game moves only when the test calls `tick`, so the first turn gives the baseline
  // and the second the rise.
  env.on_sleep = nullptr;
  ASSERT_TRUE(game->tick());
  EXPECT_EQ(client->is_effect_applied(test_effect()).error(),
            "waiting for fresh advancing game heartbeat");
  ASSERT_TRUE(game->tick());
  auto held = client->is_effect_applied(test_effect());
  ASSERT_TRUE(held) << held.error();
  EXPECT_TRUE(*held);
  // Together with the count of 1 below, this shows that the new run neither answered nor repeated
  // the old command.
  EXPECT_EQ(game->commands_answered(), 0u);
  EXPECT_EQ(
      test_support::SimulatedGame::applied_count(dir / "saves", "save-alpha", test_effect().id),
      1u);
}

}  // namespace
}  // namespace kestrune_file_bridge::testing
