// What docs/bridge.md tells a game side about its own runs: a game that starts or restarts while
// the client runs, and the timings it cannot read from the profile.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "kestrune_client_core/delivery_run.h"
#include "kestrune_file_bridge/profile.h"
#include "support/bridge_document.h"
#include "support/bridge_statement_fixture.h"
#include "tide_link/env/file_lock.h"

namespace game_adapter {
namespace {

using namespace std::chrono_literals;
using game_adapter_test::BridgeStatementTest;
using game_adapter_test::document_says;
using game_adapter_test::kUnfresh;
using game_adapter_test::read_file;
using kestrune_client_core::DeliveryJournal;
using kestrune_client_core::DeliveryOutcome;
using kestrune_client_core::EffectOutcome;
using kestrune_client_core::received_effect_key;
using tide_link::JsonObject;
using tide_link::JsonValue;

// Walks one client through two starts of the game over the same bridge folder. After each start
// the first step sets the baseline and sends nothing, and the second step delivers. The effect and
// the session text must survive both starts unchanged.
TEST_F(BridgeStatementTest, AGameStartedOrRestartedWhileTheClientRunsTakesTheSessionThere) {
  EXPECT_TRUE(document_says(
      "A `session.json` already in the folder is the current pairing: adopt it at once (step 2), "
      "whether the game starts before the client, after it, or again while it runs."));
  EXPECT_TRUE(document_says("The client keeps its pairing and writes nothing for it."));
  EXPECT_TRUE(document_says(
      "The client takes the first snapshot with the new `boot` as a new baseline (\"" + kUnfresh +
      "\"), and trusts the game from the next one with a higher `heartbeat`. At that step it "
      "looks at the receipts and sends the first command still due."));
  EXPECT_TRUE(document_says("A restarted game, with its new `boot`, may start again at 1"));

  // The client pairs while no game runs; the game starts after it.
  DeliveryJournal journal = pair_and_enqueue({{0, 188}});
  const auto session_path = profile.bridge_dir / "session.json";
  // Kept from before any game runs, so that the comparison near the end would show a pairing
  // rewritten at either start.
  const std::string session = read_file(session_path);
  start_game("run-1");
  auto first = step(journal);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->observation.ready.reason(), kUnfresh);
  EXPECT_TRUE(first->outcomes.empty());
  EXPECT_NE(game->adopted_challenge(), "");
  // The challenge is searched with its surrounding quotes, so a longer value that merely contains
  // it does not match. An empty one is ruled out by the check above.
  EXPECT_NE(session.find("\"" + game->adopted_challenge() + "\""), std::string::npos);
  auto trusted = step(journal);
  ASSERT_TRUE(trusted);
  EXPECT_EQ(trusted->outcomes,
            (std::vector<DeliveryOutcome>{{EffectOutcome::applied(), received_effect_key(0)}}));

  // A restart with the next item due: the old command names the previous run and is left alone;
  // the heartbeat starts again at 1, below the last one.
  const std::vector<kestrune_client_core::HistoryItem> history = {{0, 188}, {1, 501}};
  // The whole history is handed over again, item 0 included. The entry already in the journal must
  // not lead to a second delivery, which the count of applications for item 0 checks below.
  ASSERT_TRUE(kestrune_client_core::enqueue_history(journal, *adapter, history));
  // Read before the restart, because afterwards `game` answers for the new run.
  const std::uint64_t last_heartbeat = game->heartbeat();
  start_game("run-2");
  auto restarted = step(journal);
  ASSERT_TRUE(restarted);
  EXPECT_EQ(restarted->observation.ready.reason(), kUnfresh);
  EXPECT_TRUE(restarted->outcomes.empty());
  EXPECT_LT(game->heartbeat(), last_heartbeat);
  // The count starts afresh with run-2, so zero here means that the first look at a new boot sent
  // no command. The application counts further down still include the work of run-1.
  EXPECT_EQ(game->commands_answered(), 0u);
  auto retrusted = step(journal);
  ASSERT_TRUE(retrusted);
  EXPECT_EQ(retrusted->outcomes, (std::vector<DeliveryOutcome>{
                                     {EffectOutcome::already_satisfied(), received_effect_key(0)},
                                     {EffectOutcome::applied(), received_effect_key(1)}}));
  // Two outcomes but one command: item 0 is settled by the receipt that outlived the restart, and
  // only item 1 has to be sent.
  EXPECT_EQ(game->commands_answered(), 1u);
  EXPECT_EQ(applied(0), 1u);
  EXPECT_EQ(applied(1), 1u);
  EXPECT_EQ(read_file(session_path), session) << "no new pairing for a new boot";

  // Under one boot the heartbeat never goes back: a lower one is a new baseline.
  game->set_edit_snapshot(
      [](JsonObject& snapshot) { snapshot.insert_or_assign("heartbeat", JsonValue(1)); });
  // The boot is still run-2 and its heartbeat has already risen past 1, so the edited value is a
  // step back. Without the edit the game's own higher count is published again, and a single look
  // is enough to regain trust.
  EXPECT_EQ(readiness_after(1).reason(), kUnfresh);
  game->set_edit_snapshot(nullptr);
  EXPECT_TRUE(readiness_after(1).is_ready());
}

// Takes the lock in the game's place, expects the client's exact refusal, then frees the lock and
// expects the same call to succeed.
TEST_F(BridgeStatementTest, AGameThatHoldsTheClientsLockKeepsTheClientFromStarting) {
  const std::string refusal =
      "another client owns this bridge: lock acquisition failed because the operation would block";
  EXPECT_TRUE(document_says(
      "a game that holds the lock, even for a moment, can make a client that starts then stop at "
      "once with \"" +
      refusal + "\""));
  // The running client holds the same lock. Left open, it would cause the refusal by itself and
  // the test would prove nothing about the game.
  adapter.reset();  // the client ends
  // A game that locks the file to see whether a client runs, as the client itself locks it.
  auto held =
      tide_link::open_locked_file(tide_link::posix_env(), profile.bridge_dir / "client.lock");
  ASSERT_TRUE(held);
  auto opened = open_prepared_run(profile, env);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), refusal);
  // With the lock gone, the same profile opens. This ties the refusal to the lock alone, and shows
  // that the refused attempt left nothing behind that keeps the bridge taken.
  held->reset();
  EXPECT_TRUE(open_prepared_run(profile, env));
}

// Checks the prepared values first, then opens a run at and just beyond each end of both ranges.
TEST_F(BridgeStatementTest, TheTimingsAGameCannotReadArePreparedOrWithinTheirBounds) {
  EXPECT_TRUE(document_says("`prepare` writes `stale_after_ms` 1500 and `ack_timeout_ms` 2000."));
  EXPECT_EQ(profile.stale_after_ms, 1500u);
  EXPECT_EQ(profile.ack_timeout_ms, 2000u);
  EXPECT_TRUE(document_says(
      "the client starts with any `stale_after_ms` from 100 to 30,000 and any `ack_timeout_ms` "
      "from 50 to 30,000 (outside these it stops with \"invalid timeout bounds\")"));
  struct Case {
    std::uint64_t stale_after_ms;
    std::uint64_t ack_timeout_ms;
    bool starts;
  };
  // Both ends are inclusive: 100/50 and 30,000/30,000 start. Each refused case puts one value a
  // single millisecond outside and keeps the other well inside, so the refusal can come from that
  // value alone.
  const std::vector<Case> cases = {
      {100, 50, true},       {30'000, 30'000, true}, {99, 2000, false},
      {30'001, 2000, false}, {1500, 49, false},      {1500, 30'001, false},
  };
  adapter.reset();  // releases the bridge for the runs below
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stale_after_ms) + "/" + std::to_string(c.ack_timeout_ms));
    // Edits a copy, so a case does not inherit the timings of the one before it.
    kestrune_file_bridge::Profile edited = profile;
    edited.stale_after_ms = c.stale_after_ms;
    edited.ack_timeout_ms = c.ack_timeout_ms;
    // Lives until the end of this pass of the loop. A run that did open thus releases the bridge
    // before the next case tries to open it.
    auto opened = open_prepared_run(edited, env);
    if (c.starts) {
      EXPECT_TRUE(opened) << opened.error();
    } else {
      ASSERT_FALSE(opened);
      EXPECT_EQ(opened.error(), "invalid timeout bounds");
    }
  }
}

// The game takes its turns on the client's clock, every `period`, whenever the client pauses;
// the client looks at it every `poll`.
class GameOnTheClockTest : public BridgeStatementTest {
 protected:
  // Reopens the run with the lowest timings a profile may hold.
  void open_with_lowest_timings() {
    // The old run has to end first, since it owns the bridge and a second open would be refused.
    adapter.reset();
    profile.stale_after_ms = 100;
    profile.ack_timeout_ms = 50;
    auto opened = open_prepared_run(profile, env);
    // A failure here leaves this helper but not the test that called it; `adapter` then stays
    // empty.
    ASSERT_TRUE(opened) << opened.error();
    adapter.emplace(std::move(*opened));
  }

  // Installs the sleep hook that drives the game, replacing any earlier one. The first turn is due
  // at once, at the next sleep.
  void take_turns_every(std::chrono::milliseconds period) {
    next_turn_ = env.monotonic_now();
    env.on_sleep = [this, period] {
      // Catches up on every turn that has come due. With a period of 50 ms and the clock 130 ms
      // past the start, the turns of 0, 50 and 100 ms run and the next is due at 150.
      while (env.monotonic_now() >= next_turn_) {
        ASSERT_TRUE(game->tick());
        // Counts from the due time and not from the present time, so long sleeps do not stretch
        // the game's pace.
        next_turn_ += period;
      }
    };
  }

 private:
  std::chrono::steady_clock::time_point next_turn_;
};

// Lets game and client run at different paces on one clock and counts the looks at which the
// heartbeat seemed stale.
TEST_F(GameOnTheClockTest, AHeartbeatEvery50MsIsFreshUnderEveryProfile) {
  EXPECT_TRUE(document_says(
      "Raise the heartbeat and rewrite `snapshot.json` at least every 50 ms. The client then sees "
      "a rise within every `stale_after_ms` a profile may hold, whatever the pace of its own "
      "steps."));
  // A stale limit of 100 ms is the strictest a profile may hold, so a pace that passes here passes
  // under the longer limits too.
  open_with_lowest_timings();
  (void)pair_and_enqueue({});
  struct Case {
    std::chrono::milliseconds beat;
    std::chrono::milliseconds poll;
    bool always_fresh;
  };
  // With a 50 ms beat and a 70 ms poll, each gap between looks contains at least one beat. With a
  // 150 ms beat and a 10 ms poll, the client looks many times without a rise and passes 100 ms.
  const std::vector<Case> cases = {
      {50ms, 10ms, true},  {50ms, 30ms, true},   {50ms, 50ms, true}, {50ms, 70ms, true},
      {50ms, 130ms, true}, {150ms, 10ms, false},  // slower than the lowest stale_after_ms: stale
                                                  // between beats
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.beat.count()) + " ms beat, " + std::to_string(c.poll.count()) +
                 " ms poll");
    take_turns_every(c.beat);
    // Trusted once the heartbeat has risen under the client's eyes.
    for (int i = 0; i < 50 && !adapter->observe_game().ready.is_ready(); ++i) {
      // The sleep is also what lets the game take its turns. The limit of 50 looks ends the wait
      // if trust never comes.
      env.sleep_for(c.poll);
    }
    int stale = 0;
    // At the 10 ms poll, 100 looks cover one second, which holds at least six beats of 150 ms, so
    // the slow game has several chances to look stale.
    for (int i = 0; i < 100; ++i) {
      env.sleep_for(c.poll);
      const auto ready = adapter->observe_game().ready;
      if (!ready.is_ready()) {
        // A look that is not ready must fail for the heartbeat; any other refusal would make the
        // count meaningless.
        EXPECT_EQ(ready.reason(), kUnfresh);
        ++stale;
      }
    }
    // Compares two yes-or-no answers: the fast beats allow no stale look, and the slow one must
    // produce at least one.
    EXPECT_EQ(stale == 0, c.always_fresh) << stale << " stale looks";
  }
}

// Sends one new item per case under the shortest acknowledgement timeout and waits for the outcome
// of exactly that item.
TEST_F(GameOnTheClockTest, AnAnswerInTheTurnThatFoundTheCommandIsInTimeUnderEveryProfile) {
  EXPECT_TRUE(document_says(
      "look at `command.json` at least every 25 ms, and apply, record and write `ack.json` in the "
      "turn that found it. The time runs from the moment the client wrote the command, so the "
      "time the game takes to notice it counts."));
  struct Case {
    const char* name;
    std::uint32_t late_by_turns;
    EffectOutcome outcome;
  };
  // At 25 ms a turn, an answer held back by three turns comes 75 ms after the turn that found the
  // command, beyond the 50 ms timeout. An answer in the same turn stays within it.
  const std::vector<Case> cases = {
      {"in the turn", 0, EffectOutcome::applied()},
      {"three turns later", 3,
       EffectOutcome::uncertain(
           "command queued; durable acknowledgement timed out; explicit recovery required")},
  };
  std::uint64_t index = 0;
  std::vector<kestrune_client_core::HistoryItem> history;
  open_with_lowest_timings();
  DeliveryJournal journal = pair_and_enqueue({});
  take_turns_every(25ms);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game->faults().ack_delay_ticks = c.late_by_turns;
    // The history grows from case to case, since the client is given it whole: item 0 first, then
    // items 0 and 1.
    history.push_back({index, 188});
    ASSERT_TRUE(kestrune_client_core::enqueue_history(journal, *adapter, history));
    // Names the item just pushed, and only then moves the index on for the next case.
    const std::string id = received_effect_key(index++);
    std::optional<EffectOutcome> outcome;
    for (int i = 0; i < 50 && !outcome; ++i) {
      env.sleep_for(10ms);
      auto report = kestrune_client_core::run_deliveries(journal, *adapter, *store);
      ASSERT_TRUE(report);
      for (const DeliveryOutcome& delivered : report->outcomes) {
        // A report can also speak of items from earlier cases, so the outcome is picked by its id.
        if (delivered.effect_id == id) outcome = delivered.outcome;
      }
    }
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, c.outcome);
  }
}

}  // namespace
}  // namespace game_adapter
