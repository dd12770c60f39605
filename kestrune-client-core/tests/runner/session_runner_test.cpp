/*
 * Drives the runner through scripted connections and a clock that the tests move by hand, so each
 * deadline can be hit to the millisecond. A test queues polls in a connection's script, steps the
 * runner, and then reads from the same script what the runner asked for or sent. Item events carry
 * just an index; the items themselves come from the script's history, which must be filled before
 * the step that reads it. The fixture passes one game and one store to each of its steps, so the
 * ledger, the journal and its file carry over between steps and connections. Tests that need a
 * second runner or a clean start build their own set.
 */
#include "kestrune_client_core/session_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "journal_fixture.h"
#include "scripted_session.h"

namespace kestrune_client_core::testing {
namespace {

using namespace std::chrono_literals;
using FenceKind = HistoryFence::Poll::Kind;

// The timing tests rest on the last two values: 2 s from an attempt or a seen failure to the next
// attempt, and 100 ms between progress reports.
RunnerConfig test_config() {
  return RunnerConfig{"ws://127.0.0.1:38281", "Player1", "Zolvin 2", std::nullopt, true, 2s, 100ms};
}

// Item ids follow the index: history_of(3) holds 100, 101 and 102. Tests that lengthen or repair a
// history continue this pattern, as with {3, 103}.
std::vector<HistoryItem> history_of(std::uint64_t count) {
  std::vector<HistoryItem> items;
  for (std::uint64_t i = 0; i < count; ++i)
    items.push_back({i, static_cast<std::int64_t>(100 + i)});
  return items;
}

// Holds one runner with its game, store and connector. The first connection's script exists before
// the runner does, so a test can decide what that connection will do.
class SessionRunnerTest : public ::testing::Test {
 protected:
  // Prepares the first connection's script; the runner opens it when it is made.
  SessionRunnerTest() : first(connector.next()) {}

  // Made on first use, and with t0 as its time even if the first step comes later. The first
  // connection attempt therefore dates from t0, which the reconnect test relies on.
  SessionRunner& runner() {
    if (!runner_) runner_.emplace(test_config(), connector, t0);
    return *runner_;
  }
  tide_link::Result<RunnerStatus> step_at(Instant now) { return runner().step(now, game, store); }

  // A connection whose history is complete at once, stepped once.
  void connect_complete(std::uint64_t items) {
    first->history = history_of(items);
    // Index 0 in the same poll as the connected event marks a full list, so no fence is needed and
    // the step can deliver at once.
    first->connect_with({received_items(0)});
    auto status = step_at(t0);
    // A fatal assertion in a helper returns from the helper alone; the calling test goes on after
    // it.
    ASSERT_TRUE(status.ok()) << status.error();
  }

  Instant t0 = Instant{} + 1h;
  test_support::TempDir dir;
  HostStore store{dir / "journal.json"};
  test_support::TestGameAdapter game;
  ScriptedConnector connector;
  // Must stay declared after connector: members are initialised in declaration order, and the
  // constructor calls connector.next() to fill this one.
  std::shared_ptr<SessionScript> first;
  // Declared last and so destroyed first, while the connector that the runner uses for later
  // connections is still there.
  std::optional<SessionRunner> runner_;
};

TEST_F(SessionRunnerTest, AFullListInTheConnectingPollNeedsNoFence) {
  first->history = history_of(2);
  first->connect_with({received_items(0)});

  auto status = step_at(t0);

  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_TRUE(status->connected);
  EXPECT_EQ(status->diagnostic, std::nullopt);
  // The connected event and the item event; both are passed on to the caller.
  EXPECT_EQ(status->events.size(), 2u);
  EXPECT_EQ(first->syncs, 0);
  EXPECT_TRUE(first->barriers.empty());
  EXPECT_EQ(status->report->outcomes.size(), 2u);
  EXPECT_EQ(game.ledger(),
            (std::vector<std::string>{received_effect_key(0), received_effect_key(1)}));
}

TEST_F(SessionRunnerTest, UntilTheFenceAnswersStepsOnlyObserveAndReport) {
  first->history = history_of(1);
  game.set_checked_locations(LocationSet{7});
  // No item event comes with the connection, so the runner cannot know whether the history it can
  // read is complete.
  first->connect_with();

  auto awaiting = step_at(t0);
  ASSERT_TRUE(awaiting.ok()) << awaiting.error();
  EXPECT_EQ(first->syncs, 1);
  ASSERT_EQ(first->barriers.size(), 1u);
  EXPECT_EQ(awaiting->diagnostic, std::string(kAwaitingHistoryDiagnostic));
  // One item is already readable, but it is neither looked up nor delivered until the fence
  // answers. The check of location 7 goes out regardless.
  EXPECT_TRUE(awaiting->report->outcomes.empty());
  EXPECT_EQ(first->location_checks, (std::vector<std::vector<std::int64_t>>{{7}}));
  EXPECT_EQ(game.lookup_calls(), 0u);

  ASSERT_TRUE(step_at(t0 + 50ms).ok());
  EXPECT_EQ(game.deliver_calls(), 0u);

  // An answer without keys is the expected one: replies keep their order, so the item list must
  // have arrived before it. No item event is needed for the history to count as complete.
  first->barriers[0]->value = HistoryFence::Poll{FenceKind::Retrieved, 0, {}};
  auto complete = step_at(t0 + 100ms);
  ASSERT_TRUE(complete.ok()) << complete.error();
  EXPECT_EQ(complete->diagnostic, std::nullopt);
  EXPECT_EQ(game.ledger(), std::vector<std::string>{received_effect_key(0)});
}

TEST_F(SessionRunnerTest, FenceFailuresPauseAndTheConnectionFallsBackToObserving) {
  // One way for the fence to go wrong: what the server sends after the first step, the error of
  // the step that sees it, and how the step after that behaves.
  struct Case {
    std::string name;
    std::optional<HistoryFence::Poll> reply;
    std::vector<SessionEvent> events_with_reply;
    std::string first_pause;
    std::optional<std::string> later_pause;  // none: later steps observe with the diagnostic
  };
  // In the first two cases the bad reply is used up, so the scripted fence then reports itself
  // closed and the next step pauses with the cancelled text. In the third the fence is still
  // unanswered, so the next step just waits.
  const std::vector<Case> cases = {
      {"keys in the reply",
       HistoryFence::Poll{FenceKind::Retrieved, 1, {}},
       {},
       "item history fence returned unexpected keys",
       "item history fence response was cancelled"},
      {"failed reply",
       HistoryFence::Poll{FenceKind::Failed, 0, "socket closed"},
       {},
       "item history fence failed: socket closed",
       "item history fence response was cancelled"},
      {"protocol error while fenced",
       std::nullopt,
       {error_event("client sent invalid packet: x")},
       "cannot establish item history after AP protocol error: client sent invalid packet: x",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConnector fresh_connector;
    auto script = fresh_connector.next();
    script->history = history_of(1);
    script->connect_with();
    test_support::TempDir fresh_dir;
    HostStore fresh_store(fresh_dir / "journal.json");
    test_support::TestGameAdapter fresh_game;
    fresh_game.set_checked_locations(LocationSet{3});
    SessionRunner fresh(test_config(), fresh_connector, t0);
    // This step meets the connection without a list and sets up the fence; before it there is no
    // barrier for the reply below.
    ASSERT_TRUE(fresh.step(t0, fresh_game, fresh_store).ok());

    if (c.reply) script->barriers.at(0)->value = *c.reply;
    script->receive(c.events_with_reply);
    auto paused = fresh.step(t0 + 1s, fresh_game, fresh_store);
    ASSERT_FALSE(paused.ok());
    EXPECT_EQ(paused.error(), c.first_pause);

    // The first step has already reported location 3. Clearing it makes the later comparison show
    // a new report, which is due because far more than 100 ms have passed.
    script->location_checks.clear();
    auto later = fresh.step(t0 + 2s, fresh_game, fresh_store);
    if (c.later_pause) {
      ASSERT_FALSE(later.ok());
      EXPECT_EQ(later.error(), *c.later_pause);
    } else {
      ASSERT_TRUE(later.ok()) << later.error();
      EXPECT_EQ(later->diagnostic, std::string(kAwaitingHistoryDiagnostic));
      EXPECT_EQ(script->location_checks, (std::vector<std::vector<std::int64_t>>{{3}}));
    }
    EXPECT_EQ(fresh_game.deliver_calls(), 0u);

    // A full list at index 0 completes the history in every case.
    script->receive({received_items(0)});
    auto complete = fresh.step(t0 + 3s, fresh_game, fresh_store);
    ASSERT_TRUE(complete.ok()) << complete.error();
    EXPECT_EQ(complete->diagnostic, std::nullopt);
    // Exactly once: the failed steps delivered nothing, and the full list lets the connection
    // recover without a reconnect.
    EXPECT_EQ(fresh_game.times_applied(received_effect_key(0)), 1u);
  }
}

TEST_F(SessionRunnerTest, AFailedSyncPausesWithItsText) {
  first->sync_failure = "WebSocket protocol error: connection closed";
  first->connect_with();
  auto paused = step_at(t0);
  ASSERT_FALSE(paused.ok());
  // The text of the failed request reaches the caller unchanged, with nothing put in front of it.
  EXPECT_EQ(paused.error(), "WebSocket protocol error: connection closed");
}

TEST_F(SessionRunnerTest, PairingIsTriedAtEveryStepAndBindsTheJournalOnce) {
  game.set_slot_data_failure("slot data field seed_hash differs from patch");
  first->connect_with({received_items(0)});
  auto refused = step_at(t0);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "slot data field seed_hash differs from patch");
  // A refused pairing must leave the store unbound, or a later step could not bind it to the right
  // identity.
  EXPECT_FALSE(store.is_bound());

  game.set_slot_data_failure(std::nullopt);
  game.set_paired_team_offset(1);  // the game pairs with another team than the server's
  auto other_session = step_at(t0 + 10ms);
  ASSERT_FALSE(other_session.ok());
  EXPECT_EQ(other_session.error(),
            "game paired save with a different Archipelago session or empty save identity");

  game.set_paired_team_offset(0);
  // The session now matches, but a save without an identity could not be told from another one, so
  // it is refused with the same text.
  game.set_save("");
  auto empty_save = step_at(t0 + 25ms);
  ASSERT_FALSE(empty_save.ok());
  EXPECT_EQ(empty_save.error(),
            "game paired save with a different Archipelago session or empty save identity");

  game.set_save("save-1");
  // All the attempts lie within 50 ms, less than one report interval, so pairing is retried at
  // each step and not on the progress deadline.
  ASSERT_TRUE(step_at(t0 + 50ms).ok());
  ASSERT_TRUE(runner().journal().has_value());
  EXPECT_EQ(runner().journal()->identity, test_identity());
  EXPECT_TRUE(std::filesystem::exists(dir / "journal.json"));
  const std::size_t pairings = game.pairing_calls();
  ASSERT_TRUE(step_at(t0 + 75ms).ok());
  EXPECT_EQ(game.pairing_calls(), pairings);  // a validated connection does not pair again
}

TEST_F(SessionRunnerTest, ALaterConnectionMustPairWithTheJournalsIdentity) {
  connect_complete(1);
  // The connector hands out scripts in the order they were prepared, so the second one must be
  // ready before the runner reconnects.
  auto second = connector.next();
  second->history = history_of(1);
  second->connect_with({received_items(0)});
  first->drop("connection reset");
  second->server.team = 1;             // the game pairs with what this server says
  ASSERT_TRUE(step_at(t0 + 1s).ok());  // sees the drop

  // The drop was seen at 1 s, so the reconnect falls due at 3 s. That same step opens the
  // connection, polls it and refuses it; the next one refuses again without opening a third.
  for (Instant when : {t0 + 3s, t0 + 3s + 50ms}) {
    auto paused = step_at(when);
    ASSERT_FALSE(paused.ok());
    EXPECT_EQ(paused.error(), "reconnect session differs from active delivery journal");
  }
  EXPECT_EQ(connector.opened.size(), 2u);
  EXPECT_EQ(runner().journal()->identity, test_identity());
  EXPECT_EQ(game.times_applied(received_effect_key(0)), 1u);
}

TEST_F(SessionRunnerTest, ReconnectsTwoSecondsAfterEachAttemptAndEachSeenFailure) {
  first->drop("connection refused (os error 111)");
  auto failed = step_at(t0 + 500ms);
  ASSERT_TRUE(failed.ok());
  EXPECT_FALSE(failed->connected);
  // The diagnostic is the connection's disconnect text, not the vaguer text of the error event
  // that the script sends along with the drop.
  EXPECT_EQ(failed->diagnostic, "connection refused (os error 111)");
  ASSERT_EQ(connector.opened.size(), 1u);

  ASSERT_TRUE(step_at(t0 + 2s).ok());  // 2 s after the attempt, but not after the failure
  EXPECT_EQ(connector.opened.size(), 1u);
  // The failure was seen at 500 ms, which moved the deadline from 2000 ms to 2500 ms.
  ASSERT_TRUE(step_at(t0 + 2500ms).ok());
  EXPECT_EQ(connector.opened.size(), 2u);

  // The second attempt stays connecting; a long time later the connection drops.
  connector.opened[1]->connect_with({received_items(0)});
  ASSERT_TRUE(step_at(t0 + 3s).ok());
  connector.opened[1]->drop("connection reset");
  // The deadline of the second attempt passed long ago. Seeing the drop must set a new one, or
  // this step would reconnect at once; 1999 ms later is still too early and 2 s is enough.
  ASSERT_TRUE(step_at(t0 + 1h).ok());
  ASSERT_TRUE(step_at(t0 + 1h + 1999ms).ok());
  EXPECT_EQ(connector.opened.size(), 2u);
  ASSERT_TRUE(step_at(t0 + 1h + 2s).ok());
  EXPECT_EQ(connector.opened.size(), 3u);
}

TEST_F(SessionRunnerTest, ADisarmedRunnerDoesNothingUntilReconnected) {
  connect_complete(0);
  runner().disconnect();
  EXPECT_TRUE(first->ended);
  EXPECT_EQ(runner().say("hello").error(), "not connected");

  // An hour is far beyond the reconnect delay, so an idle result with one opened connection shows
  // that disconnect switched off automatic reconnecting.
  auto idle = step_at(t0 + 1h);
  ASSERT_TRUE(idle.ok());
  EXPECT_FALSE(idle->connected);
  EXPECT_TRUE(idle->events.empty());
  EXPECT_EQ(idle->diagnostic, std::nullopt);
  EXPECT_EQ(connector.opened.size(), 1u);

  // The connection is opened within this call, before any step. No script was prepared for it, so
  // it stays connecting and say is still refused.
  runner().reconnect(t0 + 1h);
  EXPECT_EQ(connector.opened.size(), 2u);
  auto connecting = step_at(t0 + 1h);
  ASSERT_TRUE(connecting.ok());
  EXPECT_FALSE(connecting->connected);
  EXPECT_EQ(runner().say("hello").error(), "not connected");
}

TEST_F(SessionRunnerTest, ProgressIsReportedAtMostEveryIntervalUntilConfirmed) {
  game.set_checked_locations(LocationSet{9, 3, 5});
  first->server_checked = {3};
  game.set_goal(true);
  connect_complete(0);
  using Checks = std::vector<std::vector<std::int64_t>>;
  // Location 3 is left out because the server already has it, and the rest is sent in ascending
  // order in one packet.
  EXPECT_EQ(first->location_checks, (Checks{{5, 9}}));
  EXPECT_EQ(first->statuses, std::vector{tide_link::ClientStatus::Goal});

  ASSERT_TRUE(step_at(t0 + 50ms).ok());  // within the interval: nothing
  EXPECT_EQ(first->location_checks.size(), 1u);

  ASSERT_TRUE(step_at(t0 + 100ms).ok());  // not yet confirmed: sent again, with the goal
  EXPECT_EQ(first->location_checks, (Checks{{5, 9}, {5, 9}}));
  EXPECT_EQ(first->statuses.size(), 2u);

  // A failed send pauses, sends no status and leaves the deadline, so the next step retries.
  first->checks_failure = "WebSocket protocol error: broken pipe";
  // The report at 100 ms made the next one due at 200 ms. It fails, so it stays due and the step
  // at 210 ms can make up for it.
  auto paused = step_at(t0 + 200ms);
  ASSERT_FALSE(paused.ok());
  EXPECT_EQ(paused.error(), "WebSocket protocol error: broken pipe");
  EXPECT_EQ(first->statuses.size(), 2u);
  first->checks_failure.reset();
  first->server_checked = {3, 5, 9};
  game.set_goal(false);
  // A report with nothing to send still counts as made: the next is due at 310 ms, so location 11
  // is held back at 300 ms and sent at 310 ms.
  ASSERT_TRUE(step_at(t0 + 210ms).ok());
  EXPECT_EQ(first->location_checks.size(), 2u);  // everything confirmed: no packet
  EXPECT_EQ(first->statuses.size(), 2u);         // goal no longer reached

  ASSERT_TRUE(step_at(t0 + 260ms).ok());  // the deadline moved with the successful report
  game.set_checked_locations(LocationSet{3, 5, 9, 11});
  ASSERT_TRUE(step_at(t0 + 300ms).ok());
  EXPECT_EQ(first->location_checks.size(), 2u);
  ASSERT_TRUE(step_at(t0 + 310ms).ok());
  EXPECT_EQ(first->location_checks.back(), std::vector<std::int64_t>{11});
}

TEST_F(SessionRunnerTest, AGameThatIsNotReadyReportsNoProgress) {
  game.set_checked_locations(LocationSet{4});
  game.set_goal(true);
  game.set_readiness(GameReadiness::not_ready("loading save"));
  // The step itself succeeds and the connection stands; an unready game holds back both delivery
  // and progress without causing an error.
  connect_complete(1);
  EXPECT_TRUE(first->location_checks.empty());
  EXPECT_TRUE(first->statuses.empty());
  EXPECT_EQ(game.deliver_calls(), 0u);
}

// The journal is checked against the history again whenever the history no longer begins with
// the one of the last step, so a record the server no longer holds still pauses.
TEST_F(SessionRunnerTest, TheJournalIsCheckedAgainWhenTheHistoryChanges) {
  connect_complete(3);
  ASSERT_TRUE(step_at(t0 + 25ms));
  // No item event announces the change: the runner has to find it by comparing the history it
  // reads with that of the last step.
  first->history.push_back({3, 103});
  ASSERT_TRUE(step_at(t0 + 50ms));
  EXPECT_EQ(runner().journal()->records.size(), 4u);

  // The journal still has the record of index 3 while the server's list now ends at index 2.
  first->history.pop_back();
  // Two steps, because remembering the shortened history after the first would let the second pass
  // without a check.
  for (auto later : {60ms, 70ms}) {
    auto absent = step_at(t0 + later);
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error(), "journal effect " + received_effect_key(3) +
                                  " is absent from server item history; delivery paused");
  }
  // With the item back, the record has its counterpart again and the pause ends on the same
  // connection.
  first->history.push_back({3, 103});
  EXPECT_TRUE(step_at(t0 + 80ms));
}

// With a mapping the adapter promises fixed, items entered at an earlier step are not looked up
// again; a history that no longer begins with them, and every item from the first one without an
// effect on, are entered again. Without that promise every item is looked up at every step.
TEST_F(SessionRunnerTest, EnteredItemsAreNotLookedUpAgainWhenTheMappingIsFixed) {
  game.set_mappings_fixed(true);
  game.set_mapping_rule(
      [](const HistoryItem& item) -> tide_link::Result<std::optional<ItemMapping>> {
        // An item without a mapping is a valid answer, not an error: it gets no effect and stops
        // nothing behind it from being entered.
        if (item.item_id == 200) return std::optional<ItemMapping>();
        return std::optional(test_support::TestGameAdapter::default_mapping(item.item_id));
      });
  connect_complete(3);
  EXPECT_EQ(game.lookup_calls(), 3u);
  ASSERT_TRUE(step_at(t0 + 25ms));
  EXPECT_EQ(game.lookup_calls(), 3u);
  first->history.push_back({3, 200});  // no effect
  first->history.push_back({4, 104});
  ASSERT_TRUE(step_at(t0 + 50ms));
  // Three lookups from before plus the two new items, indexes 3 and 4.
  EXPECT_EQ(game.lookup_calls(), 5u);
  ASSERT_TRUE(step_at(t0 + 75ms));
  // Index 3 left nothing behind that would show it was handled, so it is asked again. Index 4 has
  // an effect but comes after it, which makes 5 + 2 = 7.
  EXPECT_EQ(game.lookup_calls(), 7u);  // from the item without effect on

  // The same index with another item: the history no longer begins with what was entered.
  first->history[1].item_id = 777;
  auto reused = step_at(t0 + 100ms);
  // The effect key comes from the index, so item 777 would claim the key already recorded for item
  // 101. Skipping the lookup here would hide that conflict.
  ASSERT_FALSE(reused);
  EXPECT_EQ(reused.error(),
            "effect ID " + received_effect_key(1) + " reused with different content");

  game.set_mappings_fixed(false);
  first->history[1].item_id = 101;
  ASSERT_TRUE(step_at(t0 + 125ms));
  const std::size_t before = game.lookup_calls();
  ASSERT_TRUE(step_at(t0 + 150ms));
  // All five items are looked up again in one step, including those that already have an effect.
  EXPECT_EQ(game.lookup_calls(), before + 5u);
}

// The token promises that the effect under an id never changes: it must stay with the journal
// across steps and reconnects and never be shared with another runner's journal.
TEST_F(SessionRunnerTest, EveryQuestionCarriesTheJournalsOwnToken) {
  game.grant(received_effect_key(0));
  game.grant(received_effect_key(1));
  connect_complete(2);
  ASSERT_TRUE(step_at(t0 + 25ms));
  auto second = connector.next();
  second->history = history_of(2);
  second->connect_with({received_items(0)});
  // The reconnect replaces the connection but not the journal, so the questions asked after it
  // must carry the same token.
  runner().reconnect(t0 + 50ms);
  ASSERT_TRUE(step_at(t0 + 50ms));
  const std::vector<std::uint64_t> tokens = game.journal_tokens();
  // Two effects at each of three steps, the last one on the second connection.
  ASSERT_EQ(tokens.size(), 6u);
  EXPECT_NE(tokens.front(), 0u);
  EXPECT_EQ(std::count(tokens.begin(), tokens.end(), tokens.front()), 6);

  ScriptedConnector other_connector;
  auto other_script = other_connector.next();
  other_script->history = history_of(2);
  other_script->connect_with({received_items(0)});
  test_support::TestGameAdapter other_game;
  HostStore other_store{dir / "other.json"};
  // This runner has the same configuration and an equal history, and the first one is still alive,
  // so the tokens can differ only because the journals do.
  SessionRunner other(test_config(), other_connector, t0);
  ASSERT_TRUE(other.step(t0, other_game, other_store));
  ASSERT_FALSE(other_game.journal_tokens().empty());
  EXPECT_NE(other_game.journal_tokens().front(), 0u);
  EXPECT_NE(other_game.journal_tokens().front(), tokens.front());
}

TEST(BuildConnectOptions, AsksForOwnWorldItemsAndTheStartingInventory) {
  RunnerConfig config = test_config();
  config.password = "hunter2";
  auto options = build_connect_options(config);
  EXPECT_EQ(options.password, "hunter2");
  // The flags are bits: 7 = 1 + 2 + 4. Turning own-world items off removes the 2 and leaves 5, so
  // the starting inventory is still asked for.
  EXPECT_EQ(tide_link::items_handling_flags(options.items_handling), 7);
  config.own_world_items = false;
  EXPECT_EQ(tide_link::items_handling_flags(build_connect_options(config).items_handling), 5);
  EXPECT_FALSE(options.cache_dir.has_value());
  EXPECT_TRUE(options.tags.empty());
  EXPECT_EQ(options.tls, nullptr);
}

}  // namespace
}  // namespace kestrune_client_core::testing
