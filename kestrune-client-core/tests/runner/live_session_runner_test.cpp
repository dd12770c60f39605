// The runner's step over the real session client against the local test server's scripted room:
// the wiring of the fence, pairing, reconnection and progress reports through the connection
// adapter. The scripted-session tests cover each rule's cases; these show that the real client's
// events, replies and sends reach the runner as it expects.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "journal_fixture.h"
#include "live_runner.h"

namespace kestrune_client_core::testing {
namespace {

using archipelago_scripted_room::Misbehaviour;
using archipelago_scripted_room::one_player_room;
using archipelago_scripted_room::RoomScript;
using namespace std::chrono_literals;

// The owed items are identical, so an item is told apart by its position in the history alone: the
// first is index 0, whatever its contents.
RoomScript room_owing(std::int64_t items) {
  RoomScript script = one_player_room();
  for (std::int64_t i = 0; i < items; ++i) {
    script.slots[0].items.push_back({.item = 77, .location = -1, .player = 0});
  }
  return script;
}

// What the journal must be bound to after pairing with the unchanged one-player room. The refusal
// test departs from it in one field at a time, first the seed and then the slot.
const SessionIdentity kRoomIdentity{"Zolvin 2", "scripted-seed", 0, 1, "save-1"};

// The commands the room received after Connect that belong to the item-history fence.
std::vector<std::string> fence_commands(const archipelago_scripted_room::ScriptedRoom& room) {
  // Order and repeats are kept, so comparing with {"Sync", "Get"} also shows that each was sent
  // once and in that order.
  std::vector<std::string> fence;
  for (const auto& command : room.received_commands()) {
    if (command == "Sync" || command == "Get") fence.push_back(command);
  }
  return fence;
}

TEST(LiveSessionRunner, AConnectionWithoutTheFullListIsFencedAndBindsTheJournalAtOnce) {
  RoomScript script = one_player_room();
  script.misbehaviour.ignore = {"Sync"};  // only the empty Get's answer can complete the history
  LiveRunner live(std::move(script));
  EXPECT_FALSE(live.runner().journal().has_value());

  // The journal has to be bound by the very step that first reports the connection, while the
  // history is still unknown; only delivery waits for the fence.
  StepResult first = live.step_until(is_connected);

  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->diagnostic, std::string(kAwaitingHistoryDiagnostic));
  ASSERT_TRUE(live.runner().journal().has_value());
  EXPECT_EQ(live.runner().journal()->identity, kRoomIdentity);
  EXPECT_EQ(live.store.snapshot()->identity, kRoomIdentity);
  EXPECT_TRUE(std::filesystem::exists(*live.dir / "journal.json"));

  // The expectation inside the predicate runs on each step's result, so a pause or a lost
  // connection during the wait fails the test even if delivery starts later.
  StepResult complete = live.step_until([](const StepResult& result) {
    EXPECT_TRUE(is_connected(result)) << (result.ok() ? "" : result.error());
    return is_delivering(result);
  });
  ASSERT_TRUE(complete.ok());
  // Waiting steps must not ask again: one fence serves the whole wait, and one pairing serves the
  // connection.
  EXPECT_EQ(fence_commands(live.room), (std::vector<std::string>{"Sync", "Get"}));
  EXPECT_EQ(live.game.pairing_calls(), 1u);

  // Items given now arrive as the next batch and are delivered.
  live.room.give_items({{.item = 77, .location = -1, .player = 0}});
  // The fence completed an empty history, so the item given now takes index 0.
  live.run_until([&](const StepResult&) { return live.game.ledger().size() == 1; });
  EXPECT_EQ(live.game.ledger(), std::vector<std::string>{received_effect_key(0)});
}

TEST(LiveSessionRunner, TheFullListInTheConnectedPollNeedsNoFence) {
  RoomScript script = room_owing(3);
  // One frame makes both events come out of the same poll, so the runner already has the list when
  // it first sees the connection and has no reason to ask for it.
  script.connected_and_items_in_one_frame = true;
  LiveRunner live(std::move(script));

  StepResult first = live.step_until(is_connected);

  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->diagnostic, std::nullopt);
  // All three owed items are delivered in the step that connects, not spread over later ones.
  EXPECT_EQ(first->report->outcomes.size(), 3u);
  EXPECT_EQ(live.game.ledger().size(), 3u);
  live.catch_up_with_room("after connecting");
  EXPECT_TRUE(fence_commands(live.room).empty());
}

TEST(LiveSessionRunner, AnErrorWhileFencedPausesOnceAndProgressGoesOn) {
  RoomScript script = one_player_room();
  // Both ways to complete the history are closed: the Sync stays unanswered and the Get draws an
  // InvalidPacket error instead of a reply.
  script.misbehaviour.ignore = {"Sync"};
  script.misbehaviour.invalid_packet_for = {"Get"};
  LiveRunner live(std::move(script));

  StepResult paused = live.step_until([](const StepResult& result) { return !result.ok(); });

  ASSERT_FALSE(paused.ok());
  EXPECT_EQ(paused.error(),
            "cannot establish item history after AP protocol error: client sent invalid packet: "
            "scripted InvalidPacket for Get");
  // The error fails one step. The next succeeds again with the awaiting diagnostic, because the
  // connection itself is still usable.
  StepResult observing = live.step(100ms);
  ASSERT_TRUE(observing.ok()) << observing.error();
  EXPECT_EQ(observing->diagnostic, std::string(kAwaitingHistoryDiagnostic));
  live.game.set_checked_locations(LocationSet{5});
  // Location checks do not depend on the item history, so 5 must reach the room although the fence
  // is never completed here.
  live.run_until([&](const StepResult&) { return !live.room.location_checks().empty(); }, 100ms);
  EXPECT_EQ(live.room.location_checks().front(), 5);
}

TEST(LiveSessionRunner, ReconnectsTwoSecondsAfterTheStepThatSawTheDrop) {
  LiveRunner live(one_player_room());
  live.run_until(is_delivering, 10ms);
  live.now += 1h;  // long past the first attempt's deadline

  live.room.drop_connection();
  // A lost connection is an ordinary outcome, not a failed step: the result is ok, reports no
  // connection and carries the reason as its diagnostic.
  StepResult dropped = live.step_until([](const StepResult& result) {
    return result.ok() && !result->connected && result->diagnostic.has_value();
  });
  ASSERT_TRUE(dropped.ok());
  EXPECT_EQ(live.runner().client().state(), ConnectionState::Disconnected);
  EXPECT_FALSE(dropped->diagnostic->empty());
  // The client learns of the drop by polling, so the delay counts from this step's time and not
  // from the drop_connection call above.
  const Instant seen = live.now;

  // The clock had already passed the deadline of the first attempt, so a runner that did not set a
  // new one on seeing the drop would reconnect here, at 1999 ms.
  live.now = seen + 2s - 1ms;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(live.step().ok());
  EXPECT_EQ(live.runner().client().state(), ConnectionState::Disconnected);
  EXPECT_EQ(live.server.upgraded_count(), 1u);

  live.now = seen + 2s;
  ASSERT_TRUE(live.step().ok());
  // The real socket needs time to open, so at exactly 2 s the state may be connecting or already
  // connected; either shows that the attempt began.
  EXPECT_NE(live.runner().client().state(), ConnectionState::Disconnected);
  live.run_until(is_delivering);
  EXPECT_EQ(live.server.upgraded_count(), 2u);
  EXPECT_EQ(live.runner().journal()->identity, kRoomIdentity);
}

TEST(LiveSessionRunner, AReconnectToAnotherSessionIsRefusedAndLeavesTheJournal) {
  struct Case {
    const char* name;
    std::string seed;
    std::uint32_t slot;
  };
  const std::vector<Case> cases = {{"another seed", "other-seed", 1},
                                   {"another slot", "scripted-seed", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveRunner live(room_owing(1));
    live.run_until(is_delivering);
    const auto records_before = records_on_disk(*live.dir / "journal.json");
    ASSERT_EQ(records_before.size(), 1u);

    // The other room owes two items where the journal has one, so accepting its history by mistake
    // would show up as a second record or ledger entry.
    RoomScript other = room_owing(2);
    other.seed_name = c.seed;
    other.slots[0].slot = c.slot;
    // Declared after live and therefore destroyed before it, which is why the runner has to let go
    // of this room at the end of the loop body.
    archipelago_test_server::TestServer other_server;
    archipelago_scripted_room::ScriptedRoom other_room(other_server, std::move(other));
    // The endpoint must be changed before reconnect, which opens the new connection from the
    // current configuration.
    live.runner().config().endpoint = other_server.url();
    live.runner().reconnect(live.now);

    live.run_until([](const StepResult& result) {
      return is_pause(result, "reconnect session differs from active delivery journal");
    });
    // The refusal is repeated at later steps; it does not wear off and let the foreign history in.
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(
          is_pause(live.step(100ms), "reconnect session differs from active delivery journal"));
    }
    EXPECT_EQ(live.runner().journal()->identity, kRoomIdentity);
    EXPECT_EQ(live.runner().journal()->records.size(), 1u);
    EXPECT_EQ(records_on_disk(*live.dir / "journal.json").size(), 1u);
    EXPECT_EQ(live.game.ledger().size(), 1u);
    live.runner().disconnect();  // before the other room goes
  }
}

TEST(LiveSessionRunner, ProgressIsResentUntilConfirmedAndTheGoalWhileReached) {
  RoomScript script = one_player_room();
  script.misbehaviour.unconfirmed_location_checks = true;
  LiveRunner live(std::move(script));
  live.game.set_checked_locations(LocationSet{5, 6});  // 6 is confirmed from the start
  live.game.set_goal(true);
  live.run_until(is_delivering, 100ms);

  live.run_until(
      [&](const StepResult&) {
        // Three of each cannot come from a single report, so reaching this count shows that
        // unconfirmed checks and the reached goal are sent again.
        return live.room.location_checks().size() >= 3 && live.room.status_updates().size() >= 3;
      },
      100ms);
  for (std::int64_t id : live.room.location_checks()) EXPECT_EQ(id, 5);
  for (std::int64_t status : live.room.status_updates()) EXPECT_EQ(status, 30);

  live.game.set_goal(false);
  live.catch_up_with_room("goal no longer reached");
  // Taken after the room has caught up, so that a status sent before the goal was cleared is part
  // of the baseline and not mistaken for a new one.
  const std::size_t statuses = live.room.status_updates().size();

  // The default value lifts the withheld confirmation, so the next resend of 5 is confirmed and
  // ends the resending.
  live.room.set_misbehaviour(Misbehaviour{});
  live.run_until(
      [&](const StepResult&) { return live.connection().server_checked_locations().contains(5); },
      100ms);
  live.catch_up_with_room("location confirmed");
  const std::size_t checks = live.room.location_checks().size();

  // Each step moves the clock by 100 ms, giving the runner several chances to report; both counts
  // must stay at their baselines.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(live.step(100ms).ok());
  live.catch_up_with_room("five reports later");
  EXPECT_EQ(live.room.location_checks().size(), checks);
  EXPECT_EQ(live.room.status_updates().size(), statuses);
  EXPECT_EQ(live.room.checked_locations_of(1), (std::set<std::int64_t>{5, 6}));
}

TEST(LiveSessionRunner, AFailedReportIsTriedAgainAtTheNextStep) {
  LiveRunner live(one_player_room());
  live.game.set_checked_locations(LocationSet{99});  // not a location of the room's game
  live.game.set_goal(true);

  // The client rejects the unknown location itself, so the step fails before anything goes out and
  // the room sees neither checks nor a status.
  StepResult failed = live.step_until([](const StepResult& result) { return !result.ok(); });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "Zolvin 2 doesn't have a location with ID 99");
  live.catch_up_with_room("after the failed report");
  EXPECT_TRUE(live.room.location_checks().empty());
  EXPECT_TRUE(live.room.status_updates().empty());  // the failed report sent no status either

  live.game.set_checked_locations(LocationSet{5});
  ASSERT_TRUE(live.step(1ms).ok());  // well inside the interval: only a kept deadline reports
  live.catch_up_with_room("after the next step");
  // The retry carries the whole report: the corrected location and the goal status that the failed
  // one held back.
  EXPECT_EQ(live.room.location_checks(), std::vector<std::int64_t>{5});
  EXPECT_EQ(live.room.status_updates(), std::vector<std::int64_t>{30});
}

}  // namespace
}  // namespace kestrune_client_core::testing
