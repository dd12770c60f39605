// What docs/bridge.md tells a game side about the client's behaviour: capabilities, the first
// session, snapshots out of bounds, the heartbeat, receipts the client cannot trust, and NotReady.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fault_env/fault_env.h"
#include "kestrune_client_core/delivery_run.h"
#include "simulated_game/simulated_game.h"
#include "support/bridge_document.h"
#include "support/bridge_statement_fixture.h"
#include "tide_link/env/os_error.h"
#include "tide_link/json/json_reader.h"
#include "tide_link/json/json_writer.h"

namespace game_adapter {
namespace {

using namespace std::chrono_literals;
using game_adapter_test::BridgeStatementTest;
using game_adapter_test::document_says;
using game_adapter_test::kUnfresh;
using kestrune_client_core::DeliveryJournal;
using kestrune_client_core::DeliveryOutcome;
using kestrune_client_core::DeliveryState;
using kestrune_client_core::EffectOutcome;
using kestrune_client_core::GameReadiness;
using kestrune_client_core::received_effect_key;
using tide_link::JsonArray;
using tide_link::JsonObject;
using tide_link::JsonValue;

// Changes the capabilities in one way for each case and checks both the client's reason and
// whether the waiting delivery goes out.
TEST_F(BridgeStatementTest, CapabilitiesAreReadAsTheDocumentSays) {
  struct Case {
    const char* name;
    std::function<void(JsonObject&)> change;
    // Compared as a prefix, since the reader ends its text with a column that depends on the
    // snapshot's length.
    std::optional<std::string> refusal_start;  // none: the snapshot is taken
    const char* words;
  };
  // The order matters: the cases share one journal and one game, and the refused ones expect that
  // no command has been answered so far. The case that delivers must therefore come last.
  const std::vector<Case> cases = {
      {"a flag left out", [](JsonObject& caps) { caps.erase("goal"); },
       snapshot_path() + ": missing field `goal` at line 1 column ",
       "A flag left out makes the JSON reader refuse the snapshot with its own text, such as "
       "\"<bridge_dir>/snapshot.json: missing field `goal` at line 1 column 345\""},
      {"a flag with the other value",
       [](JsonObject& caps) { caps.insert_or_assign("repeatable_effects", JsonValue(true)); },
       "unsupported capability set",
       "A flag with the other value, `repeatable_effects` true included, makes the client refuse "
       "the snapshot with \"unsupported capability set\""},
      // Last: the game is ready then, and takes the delivery.
      {"a key beyond the five",
       [](JsonObject& caps) { caps.insert_or_assign("trading", JsonValue(true)); }, std::nullopt,
       "A key beyond these five is skipped"},
  };
  DeliveryJournal journal = pair_and_enqueue({{0, 188}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(document_says(c.words));
    // The function refers to an element of `cases`, which stays in place until the test body ends.
    // It replaces the edit of the previous case, so the changes do not add up.
    game->set_edit_snapshot(
        [&c](JsonObject& snapshot) { c.change(*snapshot.find("capabilities")->if_object()); });
    // Two looks, two beats apart: a snapshot that is taken is trusted at the second.
    (void)readiness_after(1);
    const GameReadiness trusted = readiness_after(1);
    // The step is taken in the refused cases too. Otherwise the zero count below would only show
    // that nobody had tried to deliver.
    ASSERT_TRUE(step(journal));
    if (c.refusal_start) {
      EXPECT_EQ(trusted.reason().rfind(*c.refusal_start, 0), 0u) << trusted.reason();
      EXPECT_EQ(game->commands_answered(), 0u);
    } else {
      EXPECT_TRUE(trusted.is_ready()) << trusted.reason();
      // The delivery queued before the first case is still waiting here: the refusals delayed it
      // without losing it.
      EXPECT_EQ(applied(0), 1u);
    }
  }
}

// Gives the client something to deliver and a goal to report, then checks that a snapshot over
// either bound holds back both.
TEST_F(BridgeStatementTest, ASnapshotOutsideTheBoundsIsRefusedAndNothingIsDeliveredOrReported) {
  EXPECT_TRUE(document_says(
      "While the client refuses the game's snapshots it delivers nothing and reports no checked "
      "location and no goal to the server."));
  struct Case {
    const char* name;
    std::function<void(JsonObject&)> change;
    const char* words;
  };
  const std::vector<Case> cases = {
      {"a location outside the profile",
       [](JsonObject& snapshot) {
         // Location 3 is one the client accepts elsewhere, so 202 is what pushes the list outside
         // the profile. One bad id is enough to refuse the whole snapshot.
         snapshot.insert_or_assign("checked_locations",
                                   JsonValue(JsonArray{JsonValue(3), JsonValue(202)}));
       },
       "a snapshot with any other id is refused with \"snapshot catalogue/receipt bounds "
       "invalid\""},
      {"10,001 receipts",
       [](JsonObject& snapshot) {
         JsonObject& receipts = *snapshot.find("receipts")->if_object();
         // These entries alone exceed 10,000, so the result does not depend on how many receipts
         // the save already holds.
         for (int i = 0; i < 10'001; ++i) {
           const std::string id = "elsewhere:" + std::to_string(i);
           receipts.insert_or_assign(id, JsonValue(JsonObject{{"id", JsonValue(id)},
                                                              {"kind", JsonValue("Permanent")},
                                                              {"payload", JsonValue()}}));
         }
       },
       "at most 10,000 entries: a snapshot with more is refused with \"snapshot "
       "catalogue/receipt bounds invalid\""},
  };
  DeliveryJournal journal = pair_and_enqueue({{0, 188}});
  // With the goal reached in the game, its absence from the observation below must come from the
  // refusal.
  game->set_goal(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(document_says(c.words));
    game->set_edit_snapshot(c.change);
    EXPECT_EQ(readiness_after(2).reason(), "snapshot catalogue/receipt bounds invalid");
    auto report = step(journal);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->outcomes.empty());
    // The refused snapshot does carry locations and a goal. Neither may show in the observation,
    // not even the part that would be valid alone.
    EXPECT_FALSE(report->observation.checked_locations);
    EXPECT_FALSE(report->observation.goal);
    EXPECT_EQ(game->commands_answered(), 0u);
  }
}

// Follows the bridge from the time before pairing to the first trusted snapshot, with the reason
// expected at each stage.
TEST_F(BridgeStatementTest, BeforeTheFirstSessionNoSnapshotIsWrittenOrRead) {
  EXPECT_TRUE(document_says(
      "Before it exists the game writes no snapshot: there is no challenge to carry, and the "
      "client reads `snapshot.json` only once it has paired."));
  // The game takes real turns here, so the missing file shows that it holds back and not that it
  // never ran.
  ASSERT_TRUE(game->run_ticks(3));
  EXPECT_FALSE(std::filesystem::exists(snapshot_path()));

  // A snapshot lying there is not even opened before the pairing.
  std::ofstream(snapshot_path()) << "{}";
  // The text "not paired" alone would not prove that the file was left alone. The unchanged count
  // of open calls around the look does.
  const std::size_t opened = env.faults.calls(test_support::EnvCall::kOpen);
  EXPECT_EQ(adapter->observe_game().ready.reason(), "not paired");
  EXPECT_EQ(env.faults.calls(test_support::EnvCall::kOpen), opened);
  // Clears the way for the next stage, which needs the file to be missing after the pairing.
  std::filesystem::remove(snapshot_path());

  // From the pairing on: the read error, then the wait for the heartbeat, then the game.
  EXPECT_TRUE(document_says(
      "(for a missing one the path, the system's message and \"(os error 2)\"), and then \"" +
      kUnfresh + "\" until the heartbeat has risen once"));
  DeliveryJournal journal = pair_and_enqueue({{0, 188}});
  // Looks without giving the game a turn, so no snapshot has been written since the pairing.
  const std::string missing = readiness_after(0).reason();
  EXPECT_EQ(missing, snapshot_path() + ": " + tide_link::os_error_text(ENOENT));
  EXPECT_TRUE(missing.ends_with(" (os error 2)")) << missing;
  // The first beat gives the client a number to compare with, and the second shows a rise. That is
  // why one more turn is unfresh and the next is ready.
  EXPECT_EQ(readiness_after(1).reason(), kUnfresh);
  EXPECT_TRUE(readiness_after(1).is_ready());
}

// Pairs twice and reads the save token back from the session file each time, then lets the game
// answer with a different token.
TEST_F(BridgeStatementTest, EveryPairingNamesTheSaveGivenToPrepare) {
  EXPECT_TRUE(document_says(
      "`identity.save` is the run's save token (the `--save` given to `prepare`), the same at "
      "every pairing of the run"));
  const JsonValue slot_data = game_adapter_test::slot_data_for(game_adapter_test::valid_patch());
  for (int pairing = 0; pairing < 2; ++pairing) {
    SCOPED_TRACE(pairing);
    // This call is what pairs the client: the session file read just below is its result.
    ASSERT_TRUE(
        adapter->check_session_against_patch({"Zolvin 2", "ZV2-7741-HOLLOW", 0, 3}, slot_data));
    std::ifstream in(profile.bridge_dir / "session.json");
    auto session = tide_link::json_read_document(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    ASSERT_TRUE(session);
    // The pointer is checked before use, so a missing token fails the test cleanly instead of
    // being dereferenced.
    const JsonValue* save = session->find("identity")->find("save");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(*save, JsonValue("save-brindle-1"));  // prepare's --save in this fixture
  }
  // A snapshot naming another save answers another session.
  game->set_edit_snapshot([](JsonObject& snapshot) {
    snapshot.find("identity")->if_object()->insert_or_assign("save", JsonValue("save-other"));
  });
  // The mismatch stays after repeated beats, so it is not a passing state that a rising heartbeat
  // would clear.
  EXPECT_EQ(readiness_after(2).reason(), "snapshot session/challenge/contract mismatch");
}

// Tells two reasons apart: a game that beats but is not ready, and a game whose heartbeat has
// stopped. The order of the sleeps and beats decides which one the client shows.
TEST_F(BridgeStatementTest, TheHeartbeatRisesWhileTheGameIsNotReady) {
  EXPECT_TRUE(
      document_says("also while `ready` is false. The client judges the rise on its own clock"));
  EXPECT_TRUE(document_says(
      "A game that is not ready is shown as \"game is not ready\"; one whose heartbeat stops as "
      "\"" +
      kUnfresh + "\", until the next rise"));
  DeliveryJournal journal = pair_and_enqueue({{0, 188}});
  game->set_ready(false);
  beat_until_trusted();
  // Four waits of 500 ms make 2,000 ms, more than the 1,500 ms stale limit, but a beat comes after
  // each wait. The heartbeat therefore stays fresh throughout, and only the ready flag is
  // reported.
  for (int turn = 0; turn < 4; ++turn) {
    env.faults.sleep_for(500ms);  // the client's clock: past stale_after_ms in all
    EXPECT_EQ(readiness_after(1).reason(), "game is not ready");
  }
  game->faults().frozen_heartbeat = true;
  // The heartbeat has just stopped, but the last rise is still recent on the client's clock, so
  // the old reason remains.
  EXPECT_EQ(readiness_after(1).reason(), "game is not ready");
  // A single wait of 1,600 ms passes the limit of 1,500 ms with no rise in between.
  env.faults.sleep_for(1600ms);
  EXPECT_EQ(readiness_after(1).reason(), kUnfresh);
  game->faults().frozen_heartbeat = false;
  EXPECT_EQ(readiness_after(1).reason(), "game is not ready") << "trusted at the first rise";
  // The heartbeat is trusted again, yet the queued delivery must still wait, because trust and
  // readiness are separate conditions.
  ASSERT_TRUE(step(journal));
  EXPECT_EQ(game->commands_answered(), 0u);
}

// Held back: the record keeps its state, no command goes out and the journal is not written,
// at every step.
TEST_F(BridgeStatementTest, AReceiptTheClientCannotTrustHoldsItsEffectBackAtEveryStep) {
  // Eight items pass through four cases twice, once before their delivery and once after it. From
  // then on each step must give the same outcomes and leave the game, the journal and the records
  // untouched.
  EXPECT_TRUE(document_says(
      "makes the client hold that effect back at every step with \"receipt payload mismatch\": "
      "it sends no command for it and does not park it"));
  EXPECT_TRUE(document_says(
      "for a receipt without one the client holds the effect back at every step with \"no "
      "permanent-state observation\""));
  struct Case {
    const char* name;
    std::function<JsonValue(JsonValue)> foreign;  // the save's receipt, from the client's effect
    // The permanent state stored with the receipt. None means that the snapshot has no entry for
    // it, which differs from an entry set to false.
    std::optional<bool> present;
    std::string text;
  };
  // Builds a function that overwrites one member of a receipt's payload. The receipt is passed by
  // value, so the original made from the journal is not changed. The payload must be an object.
  const auto payload_member = [](const char* key, JsonValue value) {
    return [key, value](JsonValue receipt) {
      receipt.if_object()->find("payload")->if_object()->insert_or_assign(key, value);
      return receipt;
    };
  };
  EXPECT_TRUE(
      document_says("`15` and `15.0` are different values to the client, and `true` is "
                    "not `1`."));
  // The payload cases keep the permanent state present, so the mismatch is their only obstacle.
  // The last case does the reverse: its receipt is equal and only the state is missing.
  const std::vector<Case> cases = {
      {"another value", payload_member("value", JsonValue(16)), true, "receipt payload mismatch"},
      {"an integer written as a fraction", payload_member("value", JsonValue(15.0)), true,
       "receipt payload mismatch"},
      {"true written as 1", payload_member("supported", JsonValue(1)), true,
       "receipt payload mismatch"},
      {"no permanent state", [](JsonValue receipt) { return receipt; }, std::nullopt,
       "no permanent-state observation"},
  };
  // The first half of the items meet their case before any delivery, the second after theirs.
  const std::size_t half = cases.size();
  std::vector<kestrune_client_core::HistoryItem> history;
  // Item i and item i + 4 meet the same case. Items 0 to 3 meet it before delivery, items 4 to 7
  // after.
  for (std::uint64_t index = 0; index < 2 * half; ++index) history.push_back({index, 188});
  DeliveryJournal journal = pair_and_enqueue(history);
  beat_until_trusted();
  // The cases replace the integer 15 by 16 and 15.0, and true by 1. These checks make sure that
  // the real payload holds those values, since otherwise the cases would not test the intended
  // difference.
  ASSERT_EQ(*journal.records.at(received_effect_key(0)).effect.payload.find("value"),
            JsonValue(15));
  ASSERT_EQ(*journal.records.at(received_effect_key(0)).effect.payload.find("supported"),
            JsonValue(true));
  for (std::size_t i = 0; i < half; ++i) {
    // Placed before the first delivery run, so the client finds a foreign receipt for items 0 to 3
    // when it first considers them.
    ASSERT_TRUE(game->hold_receipt(cases[i].foreign(receipt_of(journal, i)), cases[i].present));
  }
  run_steps(journal, 3);
  for (std::size_t i = 0; i < half; ++i) {
    // The second half must really be completed before its receipts are exchanged. Otherwise both
    // halves would test the same situation.
    ASSERT_EQ(journal.records.at(received_effect_key(i + half)).state, DeliveryState::completed());
    ASSERT_TRUE(
        game->hold_receipt(cases[i].foreign(receipt_of(journal, i + half)), cases[i].present));
  }
  // Both counts begin after the deliveries of the second half, which did send commands and change
  // records.
  const std::uint64_t answered = game->commands_answered();
  count_journal_writes();
  std::vector<DeliveryOutcome> held_back;
  for (std::size_t i = 0; i < 2 * half; ++i) {
    // The outcomes are expected in item order, with the case repeating after four: item 6, for
    // example, shows the text of case 2.
    held_back.push_back({EffectOutcome::not_ready(cases[i % half].text), received_effect_key(i)});
  }
  for (int run = 0; run < 3; ++run) {
    auto report = step(journal);
    ASSERT_TRUE(report);
    // The same full list is expected at each of the three steps, so an item may neither fall
    // silent nor change its reason.
    EXPECT_EQ(report->outcomes, held_back);
  }
  EXPECT_EQ(game->commands_answered(), answered);
  EXPECT_EQ(journal_writes, 0);
  for (std::uint64_t index = 0; index < 2 * half; ++index) {
    SCOPED_TRACE(index);
    // Being held back changes no state: the first half was never sent and stays pending, while the
    // second half stays completed despite the receipt it now has.
    EXPECT_EQ(journal.records.at(received_effect_key(index)).state,
              index < half ? DeliveryState::pending() : DeliveryState::completed());
    EXPECT_EQ(applied(index), index < half ? 0u : 1u);
  }

  // Once the save holds the equal receipt, the effect goes on: here the result is missing.
  EXPECT_TRUE(
      document_says("This lasts until the save holds no receipt under that id, or the equal one."));
  // The equal receipt removes the mismatch, and the false state says that the result is missing.
  // The client is thus free to send the command, and the effect is applied for the first time.
  ASSERT_TRUE(game->hold_receipt(receipt_of(journal, 0), false));
  run_steps(journal, 2);
  EXPECT_EQ(journal.records.at(received_effect_key(0)).state, DeliveryState::completed());
  EXPECT_EQ(applied(0), 1u);
}

// Rewrites one payload inside the published file with its keys in reverse order, and expects the
// client to find the effect applied all the same.
TEST_F(BridgeStatementTest, AReceiptEqualAsAJsonValueIsTrustedWhateverTheOrderOfItsKeys) {
  EXPECT_TRUE(document_says("objects with the same keys, in any order, and equal values"));
  DeliveryJournal journal = pair_and_enqueue({{0, 188}});
  deliver(journal);
  // The game's last snapshot again, its receipt's payload written with the keys reversed.
  ASSERT_TRUE(game->tick());
  const auto path = profile.bridge_dir / "snapshot.json";
  std::ifstream in(path, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  // Closed before the same path is opened again for writing.
  in.close();
  const JsonValue& payload = journal.records.at(received_effect_key(0)).effect.payload;
  // The payload is written as the client holds it. This text must appear in the snapshot character
  // for character, or there would be nothing to replace; the check on `at` covers that.
  std::string sorted;
  tide_link::json_write_value(sorted, payload);
  std::string reversed = "{";
  const JsonObject& members = *payload.if_object();
  // Walks from the last member to the first. The step back comes before the access because `end()`
  // itself holds no member, and the loop stops once the first one has been written.
  for (auto member = members.end(); member != members.begin();) {
    --member;
    // Beyond the opening brace, any content means that a member has been written, so a comma is
    // due. The first member gets none.
    if (reversed.size() > 1) reversed += ",";
    // The key goes through the JSON writer as well, which supplies its quotes and any escapes.
    tide_link::json_write_value(reversed, JsonValue(member->first));
    reversed += ":";
    tide_link::json_write_value(reversed, member->second);
  }
  reversed += "}";
  const std::size_t at = text.find(sorted);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, sorted.size(), reversed);
  // The stream is a temporary that closes at the end of this statement, so the full text is in the
  // file before the client looks.
  std::ofstream(path, std::ios::binary) << text;

  ASSERT_TRUE(adapter->observe_game().ready.is_ready());  // a look at this very file
  // The game takes no turn after the file is rewritten, so the answer rests on the reversed
  // payload.
  auto held = adapter->is_effect_applied(journal.records.at(received_effect_key(0)).effect);
  ASSERT_TRUE(held) << held.error();
  EXPECT_TRUE(*held);
}

// Hides the receipt from the published snapshot while the permanent state stays, and counts the
// commands that follow.
TEST_F(BridgeStatementTest, AnEffectWhoseReceiptIsGoneIsSentAgain) {
  EXPECT_TRUE(document_says(
      "Never drop a receipt to stay under a limit: the client sends again every effect whose "
      "receipt is gone"));
  EXPECT_TRUE(document_says("An entry without a receipt counts for nothing."));
  DeliveryJournal journal = pair_and_enqueue({{0, 188}});
  deliver(journal);
  const std::uint64_t answered = game->commands_answered();
  // The snapshot drops the receipt but keeps its permanent state.
  game->set_edit_snapshot(
      [](JsonObject& snapshot) { snapshot.insert_or_assign("receipts", JsonValue(JsonObject{})); });
  run_steps(journal, 2);
  // One command for each of the two steps: the state alone does not satisfy the client, and a
  // command already answered does not stop the next.
  EXPECT_EQ(game->commands_answered(), answered + 2);
}

// Separates what the game has done from what it shows, by keeping the published state false after
// the result has been restored.
TEST_F(BridgeStatementTest, WhileTheSnapshotShowsAResultMissingItsCommandComesAtEveryStep) {
  EXPECT_TRUE(document_says(
      "While the snapshot still shows the result missing after `\"Applied\"`, the client sends the "
      "command again at every step"));
  DeliveryJournal journal = pair_and_enqueue({{0, 188}});
  deliver(journal);
  ASSERT_EQ(applied(0), 1u);
  const std::string id = received_effect_key(0);
  ASSERT_TRUE(game->lose_result(id));
  // The game restores the result at the first command but shows it only later.
  game->set_edit_snapshot([&id](JsonObject& snapshot) {
    // Changes the published snapshot, not the save. The game can thus restore the result while the
    // client still sees it as missing.
    snapshot.find("permanent_states")->if_object()->insert_or_assign(id, JsonValue(false));
  });
  const std::uint64_t answered = game->commands_answered();
  run_steps(journal, 3);
  EXPECT_EQ(game->commands_answered(), answered + 3) << "one command at each step";
  // One application from the first delivery and one that restores the lost result. The other two
  // commands were answered without applying anything again.
  EXPECT_EQ(applied(0), 2u) << "this game judges by its save, not by what it published";

  // The true state becomes visible, and the three steps that follow must send nothing more.
  game->set_edit_snapshot(nullptr);
  run_steps(journal, 3);
  EXPECT_EQ(game->commands_answered(), answered + 3);
  EXPECT_EQ(journal.records.at(id).state, DeliveryState::completed());
}

// Has the game refuse a command while its snapshot claims to be ready, then lifts the refusal and
// expects the same delivery to succeed.
TEST_F(BridgeStatementTest, NotReadyPutsTheDeliveryBackAndTheNextReadyStepSendsItAgain) {
  EXPECT_TRUE(document_says(
      "The client puts the delivery back into its queue, shows the text once in the activity log"));
  EXPECT_TRUE(document_says(
      "at its next step with a ready snapshot looks at the receipts again and sends a new command "
      "unless the result is there. While the snapshot says ready it does so at every step"));
  DeliveryJournal journal = pair_and_enqueue({{0, 188}});
  const std::string id = received_effect_key(0);
  // A game that cannot take the effect, though its snapshots say it is ready.
  game->set_ready(false);
  // Without this edit the snapshot would say not ready and the client would send nothing. With it,
  // the refusal has to come from the game's answer to the command.
  game->set_edit_snapshot(
      [](JsonObject& snapshot) { snapshot.insert_or_assign("ready", JsonValue(true)); });
  beat_until_trusted();
  for (int run = 1; run <= 3; ++run) {
    auto report = step(journal);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->outcomes,
              (std::vector<DeliveryOutcome>{{EffectOutcome::not_ready("game is not ready"), id}}));
    EXPECT_EQ(journal.records.at(id).state, DeliveryState::pending());
    // One new command in each run shows that the delivery really went out again, instead of the
    // earlier answer being repeated.
    EXPECT_EQ(game->commands_answered(), static_cast<std::uint64_t>(run));
  }
  EXPECT_EQ(applied(0), 0u);

  game->set_ready(true);
  // Both the game and its snapshot now say ready, so a single step completes the delivery. The
  // three refusals have neither parked it nor applied it.
  game->set_edit_snapshot(nullptr);
  auto report = step(journal);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcomes, (std::vector<DeliveryOutcome>{{EffectOutcome::applied(), id}}));
  EXPECT_EQ(journal.records.at(id).state, DeliveryState::completed());
  EXPECT_EQ(applied(0), 1u);
}

}  // namespace
}  // namespace game_adapter
