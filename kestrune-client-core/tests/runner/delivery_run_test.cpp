/*
 * Drives run_deliveries and retry_effect against a scripted test game and a journal in a temporary
 * directory. A run asks the game about a permanent record before anything else; only if the game
 * lacks the effect does it write the write-ahead record, deliver, and write the outcome. The tests
 * therefore compare four things after a run: the reported outcomes, the records in memory, the
 * records read back from disk, and the number of renames, which stands for the number of journal
 * writes. Binding and preparing records also write, so counters are reset and faults injected only
 * after that setup.
 */
#include "kestrune_client_core/delivery_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "journal_fixture.h"

namespace kestrune_client_core::testing {
namespace {

using Kind = DeliveryState::Kind;
using test_support::EnvCall;

// The state a record has between the first write and the outcome. It is an ordinary uncertain
// state told apart only by its reason text, so a game answer with the same text compares equal to
// it.
const DeliveryState kWriteAhead = DeliveryState::uncertain(std::string(kWriteAheadReason));

// Records are kept in a map ordered by string, so the padding makes key order equal index order:
// unpadded, "received:10" would sort before "received:9". Twenty digits are what the largest
// 64-bit index needs, so no index outgrows the width.
TEST(ReceivedEffectKey, PadsTheIndexToTwentyDigits) {
  EXPECT_EQ(received_effect_key(0), "received:00000000000000000000");
  EXPECT_EQ(received_effect_key(7), "received:00000000000000000007");
  EXPECT_EQ(received_effect_key(18446744073709551615ull), "received:18446744073709551615");
  EXPECT_LT(received_effect_key(9), received_effect_key(10));
}

class DeliveryRunTest : public JournalFixture {};

// The hook reads the journal file while the delivery is under way, which is the only moment that
// shows the order of the two steps. After the run the file already holds the completed state.
TEST_F(DeliveryRunTest, TheWriteAheadRecordIsOnDiskBeforeTheGameIsTold) {
  // The record is on disk as pending at this point, so finding the write-ahead state inside the
  // hook proves that the run itself replaced it.
  start_with({{item_effect(3), DeliveryState::pending()}});
  std::optional<DeliveryRecord> on_disk_at_delivery;
  game.set_before_deliver([&](const SessionIdentity& session, const Effect& effect) {
    EXPECT_EQ(session, test_identity());
    on_disk_at_delivery = records_on_disk(journal_path()).at(effect.id);
  });

  auto report = run_deliveries(journal, game, store);

  ASSERT_TRUE(report.ok()) << report.error().text();
  ASSERT_TRUE(on_disk_at_delivery.has_value());
  EXPECT_EQ(on_disk_at_delivery->state, kWriteAhead);
  EXPECT_EQ(records_on_disk(journal_path()).at(received_effect_key(3)).state,
            DeliveryState::completed());
  EXPECT_EQ(journal.records.at(received_effect_key(3)).state, DeliveryState::completed());
  EXPECT_EQ(report->outcomes,
            (std::vector<DeliveryOutcome>{{EffectOutcome::applied(), received_effect_key(3)}}));
}

// A failed checkpoint ends the run with its text; the journal keeps what was written before.
TEST_F(DeliveryRunTest, AFailedCheckpointEndsTheRunAndMemoryFollowsTheDisk) {
  // Failing write 1 means the game is never told and the record stays pending. Failing write 2
  // means the game was told once but the result could not be stored, so the record stays at the
  // write-ahead state and a later run has to ask the game.
  struct Case {
    std::size_t failing_write;  // 1: the write-ahead, 2: the outcome
    std::size_t deliveries;
    DeliveryState state_after;
  };
  for (const Case& c : std::vector<Case>{{1, 0, DeliveryState::pending()}, {2, 1, kWriteAhead}}) {
    SCOPED_TRACE(c.failing_write);
    test_support::TempDir fresh;
    test_support::FaultEnv fault_env;
    HostStore fresh_store(fresh / "journal.json", fault_env);
    // The bind comes before the fault is injected because it writes the journal too and would
    // otherwise use up the failure meant for the run.
    ASSERT_TRUE(fresh_store.bind(test_identity()).ok());
    DeliveryJournal fresh_journal{test_identity(), {}};
    // Enters the record in memory only. The file has no entry for it until the write-ahead
    // succeeds, which is why the first case expects the key to be missing on disk.
    ASSERT_TRUE(fresh_journal.enqueue(item_effect(0)).ok());
    test_support::TestGameAdapter fresh_game;
    (void)fresh_game.check_session_against_patch(test_server_slot(), {});
    // Code 28 is the "No space left on device" error expected in the text below. Failing the
    // rename stops the new journal from taking the place of the old one.
    fault_env.inject({.call = EnvCall::kRename, .code = 28, .nth = c.failing_write});

    auto report = run_deliveries(fresh_journal, fresh_game, fresh_store);

    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error().kind(), EffectError::Kind::CheckpointFailed);
    EXPECT_TRUE(report.error().text().starts_with(
        "effect checkpoint failed: durable host store: No space left on device (os error 28)"))
        << report.error().text();
    EXPECT_EQ(fresh_game.deliver_calls(), c.deliveries);
    // Memory must not run ahead of the file: a state that could not be written may not appear in
    // the journal either, or this process and a restarted one would decide differently.
    EXPECT_EQ(fresh_journal.records.at(received_effect_key(0)).state, c.state_after);
    auto disk = records_on_disk(fresh / "journal.json");
    if (c.state_after.kind() == Kind::Pending) {
      EXPECT_FALSE(disk.contains(received_effect_key(0)));  // an entered record is not written
    } else {
      EXPECT_EQ(disk.at(received_effect_key(0)).state, c.state_after);
    }
  }
}

// Every prior state against every answer of the game, for one record.
TEST_F(DeliveryRunTest, OutcomeTable) {
  // What the game says when asked whether it has the effect: yes, no, or a failure to find out.
  // The last must not be treated as a no, since delivering on it could apply an effect twice.
  enum class Game { Holds, Lacks, CannotTell };
  struct Case {
    std::string name;
    EffectKind kind;
    DeliveryState before;
    Game game;
    std::optional<EffectOutcome> delivery;  // scripted answer; none: the test game's own
    std::optional<EffectOutcome> outcome;   // none: no outcome reported
    DeliveryState after;
    // Counts journal writes during the run alone. A delivery normally costs two, the write-ahead
    // and the outcome; a state settled without a delivery costs one, and an unchanged state none.
    std::size_t writes;
    std::size_t deliveries;
  };
  const auto pending = DeliveryState::pending();
  const auto completed = DeliveryState::completed();
  const auto refused = DeliveryState::rejected("refused by game");
  const auto lost = DeliveryState::uncertain("ack timed out");
  const auto applied = EffectOutcome::applied();
  const auto satisfied = EffectOutcome::already_satisfied();
  const auto cannot_tell = EffectOutcome::not_ready("snapshot unreadable");
  const auto P = EffectKind::Permanent;
  const auto R = EffectKind::Repeatable;
  // Three rows set the less obvious rules. "write-ahead lacking" expects two writes, so the
  // write-ahead is written again even though the record already has that state. "delivery
  // uncertain like the write-ahead" expects one, because the outcome equals what is already on
  // disk. "repeatable uncertain stays parked" has a game that holds the effect, yet the record
  // does not become completed: for repeatable effects the game's answer does not settle the state.
  // A completed permanent effect that the game has lost, in contrast, is delivered again.
  const std::vector<Case> cases = {
      {"pending held", P, pending, Game::Holds, {}, satisfied, completed, 1, 0},
      {"completed held writes nothing", P, completed, Game::Holds, {}, satisfied, completed, 0, 0},
      {"write-ahead held", P, kWriteAhead, Game::Holds, {}, satisfied, completed, 1, 0},
      {"uncertain held", P, lost, Game::Holds, {}, satisfied, completed, 1, 0},
      {"rejected is skipped", P, refused, Game::Lacks, {}, {}, refused, 0, 0},
      {"pending cannot tell", P, pending, Game::CannotTell, {}, cannot_tell, pending, 0, 0},
      {"completed cannot tell", P, completed, Game::CannotTell, {}, cannot_tell, completed, 0, 0},
      {"uncertain cannot tell", P, lost, Game::CannotTell, {}, cannot_tell, lost, 0, 0},
      {"pending applied", P, pending, Game::Lacks, applied, applied, completed, 2, 1},
      {"completed lost is delivered again",
       P,
       completed,
       Game::Lacks,
       {},
       applied,
       completed,
       2,
       1},
      {"write-ahead lacking", P, kWriteAhead, Game::Lacks, {}, applied, completed, 2, 1},
      {"uncertain lacking", P, lost, Game::Lacks, {}, applied, completed, 2, 1},
      {"delivery already satisfied", P, pending, Game::Lacks, satisfied, satisfied, completed, 2,
       1},
      {"delivery not ready", P, pending, Game::Lacks, EffectOutcome::not_ready("busy"),
       EffectOutcome::not_ready("busy"), pending, 2, 1},
      {"delivery rejected", P, pending, Game::Lacks, EffectOutcome::rejected("refused by game"),
       EffectOutcome::rejected("refused by game"), refused, 2, 1},
      {"delivery uncertain", P, pending, Game::Lacks, EffectOutcome::uncertain("ack timed out"),
       EffectOutcome::uncertain("ack timed out"), lost, 2, 1},
      {"delivery uncertain like the write-ahead", P, pending, Game::Lacks,
       EffectOutcome::uncertain(std::string(kWriteAheadReason)),
       EffectOutcome::uncertain(std::string(kWriteAheadReason)), kWriteAhead, 1, 1},
      {"repeatable pending is refused",
       R,
       pending,
       Game::Lacks,
       {},
       EffectOutcome::rejected("effect kind unsupported by adapter"),
       DeliveryState::rejected("effect kind unsupported by adapter"),
       1,
       0},
      {"repeatable completed", R, completed, Game::Lacks, {}, {}, completed, 0, 0},
      {"repeatable uncertain stays parked", R, lost, Game::Holds, {}, {}, lost, 0, 0},
      {"repeatable rejected", R, refused, Game::Lacks, {}, {}, refused, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir fresh;
    test_support::FaultEnv fault_env;
    HostStore fresh_store(fresh / "journal.json", fault_env);
    ASSERT_TRUE(fresh_store.bind(test_identity()).ok());
    const Effect effect = item_effect(4, c.kind);
    // Puts the prior state on disk first, so that the journal loaded from the snapshot and the
    // file start out equal and both can be checked against the same expected state.
    ASSERT_TRUE(fresh_store.checkpoint(test_identity(), {effect, c.before}).ok());
    DeliveryJournal fresh_journal = *reconcile_snapshot(test_identity(), *fresh_store.snapshot());
    test_support::TestGameAdapter fresh_game;
    (void)fresh_game.check_session_against_patch(test_server_slot(), {});
    // Makes the game report the effect as present without a delivery, so the delivery count stays
    // at zero for the held rows.
    if (c.game == Game::Holds) fresh_game.grant(effect.id);
    if (c.game == Game::CannotTell) fresh_game.set_is_applied_failure("snapshot unreadable");
    if (c.delivery) fresh_game.script_outcome(*c.delivery);
    // Drops the renames made by the bind and the checkpoint above; otherwise the expected write
    // counts would be too high.
    fault_env.reset_counts();

    auto report = run_deliveries(fresh_journal, fresh_game, fresh_store);

    ASSERT_TRUE(report.ok()) << report.error().text();
    std::vector<DeliveryOutcome> expected;
    // A skipped record gives an empty list, not an entry saying that it was skipped.
    if (c.outcome) expected.push_back({*c.outcome, effect.id});
    EXPECT_EQ(report->outcomes, expected);
    EXPECT_EQ(fresh_journal.records.at(effect.id).state, c.after);
    EXPECT_EQ(records_on_disk(fresh / "journal.json").at(effect.id).state, c.after);
    EXPECT_EQ(fault_env.calls(EnvCall::kRename), c.writes);
    EXPECT_EQ(fresh_game.deliver_calls(), c.deliveries);
  }
}

// The records are given as 10, 2, 9 and must be reported as 2, 9, 10. The rejection comes first
// and the already satisfied record second, so reaching item 10 shows that neither ends the run.
TEST_F(DeliveryRunTest, RecordsAreExaminedInKeyOrderAndNoneEndsTheWalk) {
  start_with({{item_effect(10), DeliveryState::pending()},
              {item_effect(2), DeliveryState::pending()},
              {item_effect(9), DeliveryState::completed()}});
  game.grant(received_effect_key(9));
  // The scripted answer serves one delivery. Item 2 is examined first and takes it, item 9 is held
  // and not delivered, and item 10 gets the test game's own answer.
  game.script_outcome(EffectOutcome::rejected("no room"));

  auto report = run_deliveries(journal, game, store);

  ASSERT_TRUE(report.ok());
  EXPECT_EQ(report->outcomes, (std::vector<DeliveryOutcome>{
                                  {EffectOutcome::rejected("no room"), received_effect_key(2)},
                                  {EffectOutcome::already_satisfied(), received_effect_key(9)},
                                  {EffectOutcome::applied(), received_effect_key(10)}}));
  EXPECT_EQ(game.ledger(), std::vector<std::string>{received_effect_key(10)});
}

// Outcomes written over an earlier run's are exactly the run's own, whether the spare held
// more, fewer or none of them, and a game that cannot take effects leaves none of the spare.
TEST_F(DeliveryRunTest, OutcomesWrittenOverASpareAreTheRunsOwn) {
  // Completed records that the game holds cause no write and no change of state, so the same
  // journal can be run repeatedly in the loop and must give the same two outcomes each time.
  start_with(
      {{item_effect(2), DeliveryState::completed()}, {item_effect(9), DeliveryState::completed()}});
  game.grant(received_effect_key(2));
  game.grant(received_effect_key(9));
  const std::vector<DeliveryOutcome> own = {
      {EffectOutcome::already_satisfied(), received_effect_key(2)},
      {EffectOutcome::already_satisfied(), received_effect_key(9)}};
  const DeliveryOutcome stale{EffectOutcome::uncertain("an old text, long enough to allocate"),
                              "an-old-effect-id-long-enough-to-allocate"};
  // With two outcomes per run, these sizes cover an empty spare, one that must grow, one that fits
  // exactly, and one whose three surplus entries must go.
  for (std::size_t spare_size : {0u, 1u, 2u, 5u}) {
    SCOPED_TRACE(spare_size);
    auto report = run_deliveries(journal, game, store, std::vector(spare_size, stale));
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->outcomes, own);
  }
  // A run that stops before the records has no outcomes to write over the old ones, so it must
  // clear the spare explicitly or the stale entries would be reported as its own.
  game.set_readiness(GameReadiness::not_ready("loading"));
  auto report = run_deliveries(journal, game, store, std::vector(3, stale));
  ASSERT_TRUE(report.ok());
  EXPECT_TRUE(report->outcomes.empty());
}

// Both causes still give a successful report, since the run itself did not fail; the reason is
// carried in the observation's fields instead. The record stays pending and is neither asked about
// nor written.
TEST_F(DeliveryRunTest, AGameThatCannotTakeEffectsIsOnlyObserved) {
  struct Case {
    std::string name;
    std::optional<tide_link::Result<SessionIdentity>> identity;
    GameReadiness readiness;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"not ready", std::nullopt, GameReadiness::not_ready("loading"), "game not ready"},
      {"identity unknown",
       tide_link::Result<SessionIdentity>(tide_link::Err(std::string("no session.json"))),
       GameReadiness::ready(), "session identity unknown"},
  };
  start_with({{item_effect(0), DeliveryState::pending()}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game.set_reported_identity(c.identity);
    game.set_readiness(c.readiness);
    // Gives the game real locations and a reached goal, so the errors expected below can only come
    // from its readiness or identity and not from having nothing to observe.
    game.set_checked_locations(LocationSet{5});
    game.set_goal(true);

    auto report = run_deliveries(journal, game, store);

    ASSERT_TRUE(report.ok());
    EXPECT_TRUE(report->outcomes.empty());
    ASSERT_FALSE(report->observation.checked_locations.ok());
    EXPECT_EQ(report->observation.checked_locations.error(), c.failure);
    ASSERT_FALSE(report->observation.goal.ok());
    EXPECT_EQ(report->observation.goal.error(), c.failure);
    EXPECT_EQ(game.is_applied_calls(), 0u);
    // The counter is not reset between the cases, so this covers the writes of both.
    EXPECT_EQ(journal_writes(), 0u);
  }
}

TEST_F(DeliveryRunTest, AGamePairedWithAnotherSessionIsRefused) {
  start_with({{item_effect(0), DeliveryState::pending()}});
  SessionIdentity other = test_identity();
  // Only the save differs; server, seed and slot still match. Another save of the same slot has
  // its own set of applied effects, so delivering there would mix two histories.
  other.save = "save-2";
  game.set_reported_identity(tide_link::Result<SessionIdentity>(other));

  auto report = run_deliveries(journal, game, store);

  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().text(), "adapter session does not match host session");
  EXPECT_EQ(game.is_applied_calls(), 0u);
}

// After a crash during a delivery the journal holds the write-ahead record; the game decides.
TEST_F(DeliveryRunTest, RestartWithAnUncertainRecordAsksTheGame) {
  for (const bool game_holds_it : {true, false}) {
    SCOPED_TRACE(game_holds_it);
    test_support::TempDir fresh;
    {
      // The inner scope destroys this store before the second one opens the same file, so the
      // restarted side has nothing but the disk to go by.
      HostStore before_crash(fresh / "journal.json");
      ASSERT_TRUE(before_crash.bind(test_identity()).ok());
      ASSERT_TRUE(before_crash.checkpoint(test_identity(), {item_effect(1), kWriteAhead}).ok());
    }
    HostStore after_restart(fresh / "journal.json");
    auto snapshot = after_restart.bind(test_identity());
    ASSERT_TRUE(snapshot.ok()) << snapshot.error();
    DeliveryJournal restarted = *reconcile_snapshot(test_identity(), *snapshot);
    test_support::TestGameAdapter same_game;
    (void)same_game.check_session_against_patch(test_server_slot(), {});
    // Stands for an effect that reached the game before the crash. The write-ahead record looks
    // the same in both cases, so only this answer decides between no delivery and one.
    if (game_holds_it) same_game.grant(received_effect_key(1));

    auto report = run_deliveries(restarted, same_game, after_restart);

    ASSERT_TRUE(report.ok());
    EXPECT_EQ(same_game.deliver_calls(), game_holds_it ? 0u : 1u);
    EXPECT_EQ(restarted.records.at(received_effect_key(1)).state, DeliveryState::completed());
  }
}

class EffectRetryTest : public JournalFixture {};

// Each case breaks one condition and meets those its message does not concern: no confirmation, no
// journal, an unknown id, and two states that are not parked. Pending records are examined anyway,
// and completed ones have nothing to retry.
TEST_F(EffectRetryTest, RefusalsChangeNothing) {
  start_with({{item_effect(0), DeliveryState::pending()},
              {item_effect(1), DeliveryState::completed()},
              {item_effect(2), DeliveryState::rejected("no")}});
  struct Case {
    std::string id;
    bool confirmed;
    bool has_journal;
    std::string text;
  };
  const std::vector<Case> cases = {
      {received_effect_key(2), false, true,
       "retry requires explicit confirmation; the effect may already have happened"},
      {received_effect_key(2), true, false, "no paired session"},
      {"received:x", true, true, "unknown effect received:x"},
      {received_effect_key(0), true, true, "effect " + received_effect_key(0) + " is not parked"},
      {received_effect_key(1), true, true, "effect " + received_effect_key(1) + " is not parked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto retried = retry_effect(c.has_journal ? &journal : nullptr, c.id, c.confirmed, store);
    ASSERT_FALSE(retried.ok());
    EXPECT_EQ(retried.error(), c.text);
  }
  EXPECT_EQ(journal_writes(), 0u);
  EXPECT_EQ(journal.records.at(received_effect_key(2)).state, DeliveryState::rejected("no"));
}

// A retry only sets the record back to pending; it delivers nothing itself. For the permanent
// effect the next run then applies it, while the repeatable one is refused again, because
// confirming a retry does not make its kind supported.
TEST_F(EffectRetryTest, AConfirmedRetryIsWrittenFirstAndExaminedAtTheNextRun) {
  const Effect repeatable = item_effect(1, EffectKind::Repeatable);
  start_with({{item_effect(0), DeliveryState::rejected("refused by game")},
              {repeatable, DeliveryState::pending()}});
  // The repeatable record is refused once and then skipped.
  auto first = run_deliveries(journal, game, store);
  ASSERT_TRUE(first.ok());
  // The rejected item 0 is skipped without an outcome, so only the repeatable record is reported.
  EXPECT_EQ(first->outcomes,
            (std::vector<DeliveryOutcome>{
                {EffectOutcome::rejected("effect kind unsupported by adapter"), repeatable.id}}));
  auto second = run_deliveries(journal, game, store);
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(second->outcomes.empty());
  EXPECT_EQ(game.deliver_calls(), 0u);

  ASSERT_TRUE(retry_effect(&journal, received_effect_key(0), true, store).ok());
  ASSERT_TRUE(retry_effect(&journal, repeatable.id, true, store).ok());
  // Read from disk before the next run, to show that the retry survives a restart even if no run
  // follows.
  EXPECT_EQ(records_on_disk(journal_path()).at(received_effect_key(0)).state,
            DeliveryState::pending());
  EXPECT_EQ(journal.records.at(repeatable.id).state, DeliveryState::pending());

  auto after_retry = run_deliveries(journal, game, store);
  ASSERT_TRUE(after_retry.ok());
  EXPECT_EQ(after_retry->outcomes,
            (std::vector<DeliveryOutcome>{
                {EffectOutcome::applied(), received_effect_key(0)},
                {EffectOutcome::rejected("effect kind unsupported by adapter"), repeatable.id}}));
  EXPECT_EQ(game.times_applied(received_effect_key(0)), 1u);
}

TEST_F(EffectRetryTest, AFailedRetryCheckpointLeavesTheRecordParked) {
  start_with({{item_effect(0), DeliveryState::uncertain("ack timed out")}});
  // Injected after start_with, so the failing sync hits the checkpoint of the retry and not those
  // of the setup.
  env.inject({.call = EnvCall::kSync, .code = 5});

  auto retried = retry_effect(&journal, received_effect_key(0), true, store);

  ASSERT_FALSE(retried.ok());
  // The store's text comes through as it is, without the "effect checkpoint failed" prefix that
  // run_deliveries puts before it.
  EXPECT_EQ(retried.error(), "durable host store: Input/output error (os error 5)");
  EXPECT_EQ(journal.records.at(received_effect_key(0)).state,
            DeliveryState::uncertain("ack timed out"));
  // The parked state must remain in both places; a record pending only in memory would be
  // delivered without a stored trace of the user's confirmation.
  EXPECT_EQ(records_on_disk(journal_path()).at(received_effect_key(0)).state,
            DeliveryState::uncertain("ack timed out"));
}

}  // namespace
}  // namespace kestrune_client_core::testing
