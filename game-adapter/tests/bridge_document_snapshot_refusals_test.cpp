// What docs/bridge.md tells a game side about its snapshots: the text of each refusal with its
// cause, what the client leaves alone (receipts it never sent, the order and repeats of checked
// locations), and what a spent reward reported as missing leads to.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kestrune_client_core/delivery_run.h"
#include "support/bridge_document.h"
#include "support/bridge_statement_fixture.h"
#include "tide_link/json/json_reader.h"
#include "tide_link/json/json_writer.h"

namespace game_adapter {
namespace {

using game_adapter_test::BridgeStatementTest;
using game_adapter_test::document_says;
using game_adapter_test::read_file;
using game_adapter_test::write_file;
using kestrune_client_core::DeliveryJournal;
using kestrune_client_core::DeliveryOutcome;
using kestrune_client_core::EffectOutcome;
using kestrune_client_core::received_effect_key;
using tide_link::JsonArray;
using tide_link::JsonObject;
using tide_link::JsonValue;

// Compared as the whole readiness reason, not as a prefix.
const std::string kBounds = "snapshot catalogue/receipt bounds invalid";

// Writes without spaces between tokens. The text edits below rely on this, because they search for
// `"ready":true` in exactly that form.
std::string compact(const JsonObject& snapshot) {
  std::string text;
  tide_link::json_write_value(text, JsonValue(snapshot));
  return text;
}

// The game's snapshot changed by `edit`, as a game writing it so would publish it.
std::function<std::string(JsonObject)> edited(std::function<void(JsonObject&)> edit) {
  // The snapshot is taken by value, so the edit changes a copy. `edit` is captured by value too,
  // which lets the returned function outlive this call.
  return [edit](JsonObject snapshot) {
    edit(snapshot);
    return compact(snapshot);
  };
}

// The game's snapshot as compact text, changed by `edit`.
std::function<std::string(JsonObject)> rewritten(std::function<std::string(std::string)> edit) {
  // The edit works on plain text, so its result need not be valid JSON. That is how half-written
  // and malformed files are made.
  return [edit](JsonObject snapshot) { return edit(compact(snapshot)); };
}

// Holds `key` as a bare pointer, so the characters must live as long as the returned function.
// Replaces the value if the key exists and adds it otherwise.
std::function<void(JsonObject&)> set(const char* key, JsonValue value) {
  return [key, value](JsonObject& snapshot) { snapshot.insert_or_assign(key, value); };
}

// Both names are held as bare pointers and must outlive the returned function. `record` must
// already be an object in the snapshot, since the lookup is followed without a check.
std::function<void(JsonObject&)> set_in(const char* record, const char* key, JsonValue value) {
  return [record, key, value](JsonObject& snapshot) {
    snapshot.find(record)->if_object()->insert_or_assign(key, value);
  };
}

// Takes a good snapshot, spoils it in one way for each case, writes it over the game's file and
// compares the reason the client shows. The same table supplies the text that the document must
// quote.
TEST_F(BridgeStatementTest, EachRefusalOfASnapshotNamesItsCause) {
  struct Case {
    const char* cause;
    std::function<std::string(JsonObject)> document;  // made from the game's own snapshot
    std::string text;                                 // as the document quotes it
    bool from_reader;  // the reader's text: after the path, and followed by its position
  };
  // Declared before the table because one case keeps a pointer to its characters until the loop
  // has run.
  const std::string id = received_effect_key(0);
  // The first case cuts the text 12 characters after the start of `"ready":true`, which is the
  // length of that pair. The file thus ends after a complete value but inside an object that is
  // still open.
  const std::vector<Case> cases = {
      {"a file read half-written",
       rewritten([](std::string text) { return text.substr(0, text.find("\"ready\":true") + 12); }),
       "EOF while parsing an object", true},
      {"an empty file", rewritten([](std::string) { return std::string(); }),
       "EOF while parsing a value at line 1 column 0", true},
      {"a byte-order mark", rewritten([](std::string text) { return "\xEF\xBB\xBF" + text; }),
       "expected value at line 1 column 1", true},
      {"text after the object", rewritten([](std::string text) { return text + "\n{}"; }),
       "trailing characters at line 2 column 1", true},
      {"Python's True", rewritten([](std::string text) {
         // Swaps 12 characters for 12. The expected text stops after "column", because the number
         // depends on where the key stands in the file.
         return text.replace(text.find("\"ready\":true"), 12, "\"ready\":True");
       }),
       "expected value at line 1 column", true},
      {"a key missing", edited([](JsonObject& s) { s.erase("goal"); }), "missing field `goal`",
       true},
      {"a key given twice", rewritten([](std::string text) {
         // Removes the closing brace, appends a second `goal` and closes the object again, so the
         // repeated key is the only thing wrong.
         return text.substr(0, text.size() - 1) + ",\"goal\":false}";
       }),
       "duplicate field `goal`", true},
      {"a key unknown at the top level", edited(set("fps", JsonValue(60))),
       "unknown field `fps`, expected one of `version`,", true},
      {"version as a text", edited(set("version", JsonValue("1"))),
       "invalid type: string \"1\", expected u32", true},
      {"team as a text", edited(set_in("identity", "team", JsonValue("1"))),
       "invalid type: string \"1\", expected u32", true},
      {"version with a fraction", edited(set("version", JsonValue(1.0))),
       "invalid type: floating point `1.0`, expected u32", true},
      {"a negative heartbeat", edited(set("heartbeat", JsonValue(-1))),
       "invalid value: integer `-1`, expected u64", true},
      {"ready as a text", edited(set("ready", JsonValue("true"))),
       "invalid type: string \"true\", expected a boolean", true},
      {"a permanent state as a text",
       edited(set_in("permanent_states", id.c_str(), JsonValue("true"))),
       "invalid type: string \"true\", expected a boolean", true},
      {"a location as a text",
       edited(set("checked_locations", JsonValue(JsonArray{JsonValue("3")}))),
       "invalid type: string \"3\", expected i64", true},
      {"receipts as an array", edited(set("receipts", JsonValue(JsonArray{}))),
       "invalid type: sequence, expected a map", true},
      {"permanent states as an array", edited(set("permanent_states", JsonValue(JsonArray{}))),
       "invalid type: sequence, expected a map", true},
      {"a receipt's kind in lower case", edited([id](JsonObject& s) {
         // Follows the path down to the receipt of the first item without checks. It works because
         // that item is delivered before the cases run.
         s.find("receipts")
             ->if_object()
             ->find(id)
             ->if_object()
             ->insert_or_assign("kind", JsonValue("permanent"));
       }),
       "unknown variant `permanent`, expected `Permanent` or `Repeatable`", true},
      {"another version", edited(set("version", JsonValue(2))), "unsupported bridge version 2",
       false},
      {"a challenge from an earlier pairing",
       edited(set("challenge", JsonValue("4242-1766113200123456789-0"))),
       "snapshot session/challenge/contract mismatch", false},
      {"an identity with another save", edited(set_in("identity", "save", JsonValue("save-b"))),
       "snapshot session/challenge/contract mismatch", false},
      {"an identity with another seed", edited(set_in("identity", "seed", JsonValue("ZV2"))),
       "snapshot session/challenge/contract mismatch", false},
      {"another contract", edited(set("contract", JsonValue("zolvin2-v0.9.0"))),
       "snapshot session/challenge/contract mismatch", false},
      {"an empty boot", edited(set("boot", JsonValue(""))), "missing boot/heartbeat", false},
      {"heartbeat 0", edited(set("heartbeat", JsonValue(0))), "missing boot/heartbeat", false},
  };
  DeliveryJournal journal = pair_and_enqueue({{0, 188}});
  deliver(journal);  // the snapshot holds a receipt and its state
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    EXPECT_TRUE(document_says(c.text));
    // The game writes a whole new snapshot over the file spoiled by the previous case, with a
    // heartbeat that has moved on. Each case therefore carries one defect.
    ASSERT_TRUE(game->tick());
    auto snapshot = tide_link::json_read_document(read_file(snapshot_path()));
    ASSERT_TRUE(snapshot && snapshot->if_object());
    // Written straight to the file, as some of these texts cannot be expressed as a JSON object.
    // The game must not tick before the look below, or it would replace the file.
    write_file(snapshot_path(), c.document(*snapshot->if_object()));
    const std::string shown = adapter->observe_game().ready.reason();
    if (c.from_reader) {
      // `rfind` with position 0 succeeds only at the start of the text, so this is a prefix test.
      // The end is left open because the reader's line and column vary with the snapshot.
      EXPECT_EQ(shown.rfind(snapshot_path() + ": " + c.text, 0), 0u) << shown;
      EXPECT_NE(shown.find(" at line "), std::string::npos) << shown;
    } else {
      // These refusals carry neither path nor position and are compared in full.
      EXPECT_EQ(shown, c.text);
    }
  }
  // One more turn replaces the last spoiled file. A single look is then enough, so the refusals
  // before it did not cost the client its trust in the game.
  ASSERT_TRUE(game->tick());
  EXPECT_TRUE(adapter->observe_game().ready.is_ready()) << "the game's own snapshot is taken";
}

// Fills the snapshot with foreign receipts up to the limit and one past it, beside the single
// receipt that belongs to this client.
TEST_F(BridgeStatementTest, ReceiptsUnderIdsTheClientNeverSentStayAndCountTowardTheLimit) {
  EXPECT_TRUE(document_says(
      "Receipts under ids this client never sent (from another client or another multiworld "
      "played on the same save) may stay: the client looks only at the ids it sends, but they "
      "count toward the 10,000 like its own"));
  DeliveryJournal journal = pair_and_enqueue({{0, 188}});
  deliver(journal);  // one receipt of this client
  // With the client's own receipt, 9,999 foreign ones make exactly 10,000, which is still taken,
  // and 10,000 make 10,001, which is refused.
  for (const int foreign : {9'999, 10'000}) {
    SCOPED_TRACE(foreign);
    // `foreign` is captured by value because the game calls this function later, when it
    // publishes.
    game->set_edit_snapshot([foreign](JsonObject& snapshot) {
      JsonObject& receipts = *snapshot.find("receipts")->if_object();
      for (int i = 0; i < foreign; ++i) {
        // The running number keeps the ids distinct. Equal ids would overwrite each other and the
        // total would fall short.
        const std::string other = "another-client:" + std::to_string(i);
        receipts.insert_or_assign(other, JsonValue(JsonObject{{"id", JsonValue(other)},
                                                              {"kind", JsonValue("Permanent")},
                                                              {"payload", JsonValue(i)}}));
      }
    });
    auto report = step(journal);
    ASSERT_TRUE(report);
    if (foreign + 1 <= 10'000) {
      // The client's own receipt is still found among the others, so the delivery counts as done
      // and nothing is sent.
      EXPECT_EQ(report->outcomes, (std::vector<DeliveryOutcome>{{EffectOutcome::already_satisfied(),
                                                                 received_effect_key(0)}}));
    } else {
      // A refused snapshot settles nothing, not even the item whose receipt it contains.
      EXPECT_EQ(report->observation.ready.reason(), kBounds);
      EXPECT_TRUE(report->outcomes.empty());
    }
  }
}

// Publishes locations out of order with one repeated, and reads them back as a set.
TEST_F(BridgeStatementTest, CheckedLocationsInAnyOrderAndRepeatedCountOnce) {
  EXPECT_TRUE(document_says("Any order will do, and an id given twice counts once."));
  (void)pair_and_enqueue({});
  // Trust comes first, so the single look after the edit already has to be ready.
  beat_until_trusted();
  game->set_edit_snapshot(
      set("checked_locations", JsonValue(JsonArray{JsonValue(9), JsonValue(3), JsonValue(3)})));
  ASSERT_TRUE(game->tick());
  const auto observation = adapter->observe_game();
  ASSERT_TRUE(observation.ready.is_ready()) << observation.ready.reason();
  // The locations are optional in an observation, so their presence is checked before they are
  // read.
  ASSERT_TRUE(observation.checked_locations);
  // The published list 9, 3, 3 becomes the set 3, 9.
  EXPECT_EQ(*observation.checked_locations, (kestrune_client_core::LocationSet{3, 9}));
}

// Takes the result away twice and expects one more application each time, though the receipt was
// there from the first delivery.
TEST_F(BridgeStatementTest, ASpentRewardReportedMissingIsSentAgainEachTime) {
  EXPECT_TRUE(document_says(
      "an entry set to false for a spent reward makes the client send it again each time, an "
      "endless supply. So the entry cannot be read off the inventory"));
  DeliveryJournal journal = pair_and_enqueue({{0, 188}});
  deliver(journal);
  // The player spends the reward, and a game that reads its states off the inventory reports it
  // missing: each time the client sends it again, and the player has it once more.
  for (std::uint64_t spent = 1; spent <= 2; ++spent) {
    ASSERT_TRUE(game->lose_result(received_effect_key(0)));
    // The count below must be exact, so these two steps together have to restore the reward once
    // and not twice.
    run_steps(journal, 2);
    // The first delivery made the count 1, so it is 2 after the first loss and 3 after the second.
    EXPECT_EQ(applied(0), spent + 1);
  }
}

}  // namespace
}  // namespace game_adapter
