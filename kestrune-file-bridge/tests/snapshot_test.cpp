/*
 * Publishes hand-built snapshot.json files and checks what the paired client makes of them: which
 * it refuses and with which error, when a heartbeat counts as fresh, and whether an effect is held
 * as applied. The tests start from one valid document, change a few members, write it where the
 * client reads, and compare the answers of poll_snapshot, observe_game and is_effect_applied. The
 * simulated game is never ticked here, so the files come from the tests alone. Heartbeats need
 * care throughout: after a pairing the first accepted one is only a baseline, and a later, higher
 * one makes the snapshot fresh.
 */
#include "kestrune_file_bridge/snapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "tide_link/json/json_writer.h"

namespace kestrune_file_bridge::testing {
namespace {

using tide_link::JsonArray;
using tide_link::JsonObject;
using tide_link::JsonValue;

// The identity in the form snapshot.json carries it, save included, so a case can make a snapshot
// that differs from the session in a single member.
JsonValue identity_value(const kestrune_client_core::SessionIdentity& identity) {
  return JsonValue(JsonObject{{"game", JsonValue(identity.game)},
                              {"seed", JsonValue(identity.seed)},
                              {"team", JsonValue(identity.team)},
                              {"slot", JsonValue(identity.slot)},
                              {"save", JsonValue(identity.save)}});
}

// The receipt a game would hold for `effect`. The payload goes in as the JSON value it is, so the
// integer 17 and the float 17.0 stay different, which the receipt comparison depends on.
JsonValue effect_value(const kestrune_client_core::Effect& effect) {
  return JsonValue(
      JsonObject{{"id", JsonValue(effect.id)},
                 {"kind", JsonValue(kestrune_client_core::effect_kind_name(effect.kind))},
                 {"payload", effect.payload}});
}

// Fixture whose client is already paired when a test begins, but has seen no snapshot yet: a test
// that wants an accepted one must publish it and raise its heartbeat itself.
class SnapshotTest : public BridgeTest {
 protected:
  // A snapshot that passes every check for the current pairing.
  JsonObject valid_snapshot(std::uint64_t heartbeat) const {
    // Needs a pairing. The contract, challenge and identity are those of the session at the time
    // of the call, so a snapshot built earlier keeps the earlier challenge and must have it
    // replaced after another pair().
    const SessionRecord& session = *client->session();
    // The checked locations are out of order and name 1002 twice; all lie in the profile's 1001 to
    // 1003, so the bounds check passes, and an observation gives the set {1001, 1002}.
    return JsonObject{
        {"version", JsonValue(1)},
        {"contract", JsonValue(session.contract)},
        {"challenge", JsonValue(session.challenge)},
        {"identity", identity_value(session.identity)},
        {"boot", JsonValue("boot-a")},
        {"heartbeat", JsonValue(heartbeat)},
        {"capabilities", JsonValue(JsonObject{{"locations", true},
                                              {"goal", true},
                                              {"death_link", false},
                                              {"permanent_effects", true},
                                              {"repeatable_effects", true}})},
        {"ready", JsonValue(true)},
        {"checked_locations",
         JsonValue(JsonArray{JsonValue(1002), JsonValue(1001), JsonValue(1002)})},
        {"goal", JsonValue(false)},
        {"receipts", JsonValue(JsonObject{})},
        {"permanent_states", JsonValue(JsonObject{})},
    };
  }

  // Writes the file in place, not by a rename. That does no harm because client and test share one
  // thread, so no poll can run in the middle of the write.
  void publish(const JsonObject& snapshot) {
    std::string text;
    tide_link::json_write_value(text, JsonValue(snapshot));
    write_text_file(profile.bridge_dir / "snapshot.json", text);
  }

  // Publishes `snapshot` with heartbeats 1 and 2 so that it counts as fresh.
  void publish_fresh(JsonObject snapshot) {
    // Overrides whatever heartbeat the caller set. `snapshot` is a copy, so the caller's object
    // keeps its own value, and the caller's next publication needs a heartbeat above 2 to count as
    // a rise.
    snapshot.insert_or_assign("heartbeat", JsonValue(1));
    publish(snapshot);
    // This poll has to be refused: it records heartbeat 1 as the baseline. Without it, 2 would be
    // the first heartbeat seen and would be refused in its place.
    ASSERT_FALSE(client->poll_snapshot());
    snapshot.insert_or_assign("heartbeat", JsonValue(2));
    publish(snapshot);
    auto polled = client->poll_snapshot();
    ASSERT_TRUE(polled) << polled.error();
  }

  // The base set-up comes first because it opens the client that pair() uses.
  void SetUp() override {
    BridgeTest::SetUp();
    pair();
  }
};

// The new client opens on a directory that was paired before, yet has no session until it pairs
// itself. The error is also not the missing-file one that ObservationCarriesFailuresOrTheGameState
// gets from a paired client, so the pairing is checked ahead of the file.
TEST_F(SnapshotTest, NotPairedComesFirst) {
  client.reset();
  auto opened = BridgeClient::open(env, profile);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->poll_snapshot().error(), "not paired");
  EXPECT_EQ(opened->is_effect_applied(test_effect()).error(), "not paired");
}

// One way to spoil a valid snapshot and the whole error text expected for it.
struct CheckCase {
  const char* name;
  std::function<void(JsonObject&)> change;
  std::string error;
};

// The order is version, then session, challenge and contract, then boot and heartbeat, then
// capabilities, then bounds. A case with two faults from different checks pins it: the error must
// be that of the earlier check.
TEST_F(SnapshotTest, ChecksInOrder) {
  const std::string kMismatch = "snapshot session/challenge/contract mismatch";
  const std::string kBoot = "missing boot/heartbeat";
  const std::string kCaps = "unsupported capability set";
  const std::string kBounds = "snapshot catalogue/receipt bounds invalid";
  // The returned function keeps `key` as a bare pointer, so it must be a string literal or
  // something else that outlives the cases; the value is copied in.
  auto set = [](const char* key, JsonValue value) {
    return [key, value](JsonObject& s) { s.insert_or_assign(key, value); };
  };
  // Edits the flag inside the snapshot's own capabilities object, so the snapshot must already
  // have one, as valid_snapshot gives it.
  auto capability = [](const char* flag, bool on) {
    return [flag, on](JsonObject& s) {
      s.find("capabilities")->if_object()->insert_or_assign(flag, on);
    };
  };
  auto both = [](std::function<void(JsonObject&)> a, std::function<void(JsonObject&)> b) {
    return [a, b](JsonObject& s) {
      a(s);
      b(s);
    };
  };
  // Game, seed, team and slot stay equal, so only a comparison that includes the save can refuse
  // this identity.
  kestrune_client_core::SessionIdentity other_save = test_identity();
  other_save.save = "save-beta";
  // A heartbeat of 0 counts as missing, like an empty boot. Capabilities are refused both ways,
  // for a flag the game adds (death_link) and for one it lacks (repeatable_effects). One unknown
  // location, 5, is enough to refuse the list even beside the valid 1001.
  const std::vector<CheckCase> cases = {
      {"version 2 before a wrong challenge",
       both(set("version", JsonValue(2)), set("challenge", JsonValue("old"))),
       "unsupported bridge version 2"},
      {"wrong contract", set("contract", JsonValue("other")), kMismatch},
      {"identity differs only in save", set("identity", identity_value(other_save)), kMismatch},
      {"mismatch before an empty boot",
       both(set("challenge", JsonValue("old")), set("boot", JsonValue(""))), kMismatch},
      {"empty boot", set("boot", JsonValue("")), kBoot},
      {"zero heartbeat before death link",
       both(set("heartbeat", JsonValue(0)), capability("death_link", true)), kBoot},
      {"death link reported", capability("death_link", true), kCaps},
      {"a flag missing from the game", capability("repeatable_effects", false), kCaps},
      {"capabilities before bounds",
       both(capability("goal", false),
            set("checked_locations", JsonValue(JsonArray{JsonValue(5)}))),
       kCaps},
      {"location outside the profile",
       set("checked_locations", JsonValue(JsonArray{JsonValue(1001), JsonValue(5)})), kBounds},
  };
  // Each case starts from a new valid snapshot, so changes do not add up. The same heartbeat 7 can
  // serve them all, because a refused snapshot never reaches the tracker.
  for (const auto& c : cases) {
    JsonObject snapshot = valid_snapshot(7);
    c.change(snapshot);
    publish(snapshot);
    auto polled = client->poll_snapshot();
    ASSERT_FALSE(polled) << c.name;
    EXPECT_EQ(polled.error(), c.error) << c.name;
  }
}

// A flag that is off is more than a label: the snapshot may not carry the data it stands for, and
// the observation gives an error for that field instead of an empty set or false.
TEST_F(SnapshotTest, ReportingFlagsOffRefuseWhatTheyWouldReport) {
  client.reset();
  auto opened = BridgeClient::open(env, profile);
  ASSERT_TRUE(opened);
  // The capabilities are set before pairing, and set_capabilities takes the client over and hands
  // it back, so the fixture's client is filled from the result.
  auto set = BridgeClient::set_capabilities(std::move(*opened), {false, false, false, true, true});
  ASSERT_TRUE(set);
  client.emplace(std::move(*set));
  pair();
  // Built after pair(), because it copies the new session. Its two flags are then turned off to
  // agree with the client; otherwise the flags themselves would be refused and the reported data
  // would never be the reason.
  JsonObject snapshot = valid_snapshot(1);
  snapshot.find("capabilities")->if_object()->insert_or_assign("locations", false);
  snapshot.find("capabilities")->if_object()->insert_or_assign("goal", false);
  publish(snapshot);  // reports checked locations although locations are off
  EXPECT_EQ(client->poll_snapshot().error(), "unsupported capability set");
  // With the locations emptied, the goal is the one thing left that is reported against its flag,
  // so the same error now comes from the goal alone.
  snapshot.insert_or_assign("checked_locations", JsonValue(JsonArray{}));
  snapshot.insert_or_assign("goal", JsonValue(true));
  publish(snapshot);
  EXPECT_EQ(client->poll_snapshot().error(), "unsupported capability set");
  snapshot.insert_or_assign("goal", JsonValue(false));
  publish_fresh(snapshot);
  auto observation = client->observe_game();
  EXPECT_EQ(observation.checked_locations.error(), "location reporting unsupported");
  EXPECT_EQ(observation.goal.error(), "goal reporting unsupported");
}

// Follows one tracker through baseline, rise, ageing, recovery and a new pairing; each step relies
// on the heartbeat the step before left behind.
TEST_F(SnapshotTest, HeartbeatMustBeSeenRising) {
  publish(valid_snapshot(5));
  EXPECT_EQ(client->poll_snapshot().error(), "waiting for fresh advancing game heartbeat");
  // A refused snapshot leaves the tracker alone, whatever its heartbeat.
  JsonObject refused = valid_snapshot(100);
  // Were the refused 100 recorded, the 6 published below would look like a fall and not a rise,
  // and the client would wait for a heartbeat above 100.
  refused.insert_or_assign("challenge", JsonValue("old"));
  publish(refused);
  EXPECT_FALSE(client->poll_snapshot());
  EXPECT_EQ(client->heartbeat_tracker().last_heartbeat, 5u);
  publish(valid_snapshot(6));
  EXPECT_TRUE(client->poll_snapshot());
  // Unchanged, it stays fresh within the stale limit on the client's clock, and not past it
  // (the exact limit is the tracker's own test: this clock also moves in real time).
  env.faults.sleep_for(std::chrono::milliseconds(1000));
  // The age counts from the rise to 6, not from the last poll. This poll, 1000 ms after the rise,
  // succeeds; the next comes only 1000 ms after this one but 2000 ms after the rise, and is
  // refused. The profile's limit must therefore lie between the two.
  EXPECT_TRUE(client->poll_snapshot());
  env.faults.sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(client->poll_snapshot().error(), "waiting for fresh advancing game heartbeat");
  // A new pairing restarts the tracking.
  publish(valid_snapshot(7));
  // One rise is enough to recover from staleness: 7 is above the recorded 6, so no second baseline
  // is needed.
  auto risen = client->poll_snapshot();
  EXPECT_TRUE(risen) << risen.error();
  pair();
  // 8 is above the 7 seen before, but the new pairing has forgotten that 7, so 8 is only a
  // baseline again.
  publish(valid_snapshot(8));
  EXPECT_EQ(client->poll_snapshot().error(), "waiting for fresh advancing game heartbeat");
}

// An unknown field is refused at the top level and ignored inside identity, capabilities and
// receipts; duplicate and missing keys are refused at either depth.
TEST_F(SnapshotTest, ReaderIsStrictAtTheTopAndLenientInside) {
  JsonObject snapshot = valid_snapshot(1);
  snapshot.insert_or_assign("fps", JsonValue(60));
  publish(snapshot);
  const auto path = (profile.bridge_dir / "snapshot.json").string();
  auto refused = client->poll_snapshot();
  // The error checks here use rfind(prefix, 0) == 0, which holds only if the text starts with the
  // prefix. They fix the path and the kind of error and leave the rest of the message open.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().rfind(path + ": unknown field `fps`, expected one of `version`, ", 0),
            0u)
      << refused.error();

  snapshot = valid_snapshot(1);
  JsonValue identity = identity_value(test_identity());
  identity.if_object()->insert_or_assign("nickname", JsonValue("x"));
  snapshot.insert_or_assign("identity", identity);
  snapshot.find("capabilities")->if_object()->insert_or_assign("trading", JsonValue(true));
  // The extra `applied_at` must not reach the comparison with the asked effect either: the receipt
  // still has to count as equal, or the answer below would be a payload mismatch.
  JsonValue receipt = effect_value(test_effect());
  receipt.if_object()->insert_or_assign("applied_at", JsonValue(12.5));
  snapshot.insert_or_assign("receipts",
                            JsonValue(JsonObject{{"received:00000000000000000000", receipt}}));
  snapshot.insert_or_assign("permanent_states",
                            JsonValue(JsonObject{{"received:00000000000000000000", true}}));
  publish_fresh(snapshot);
  auto applied = client->is_effect_applied(test_effect());
  ASSERT_TRUE(applied) << applied.error();
  EXPECT_TRUE(*applied);

  write_text_file(profile.bridge_dir / "snapshot.json", "{\"version\": 1,");
  auto cut = client->poll_snapshot();
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().rfind(path + ": EOF while parsing", 0), 0u) << cut.error();

  // Inside as at the top, a key given twice or left out refuses the whole document.
  snapshot = valid_snapshot(3);
  // A receipt is needed so that the text holds a `kind` member for the second edit below to
  // remove.
  snapshot.insert_or_assign("receipts",
                            JsonValue(JsonObject{{test_effect().id, effect_value(test_effect())}}));
  std::string text;
  tide_link::json_write_value(text, JsonValue(snapshot));
  const struct {
    std::string from, to, error;
  } nested[] = {
      {"\"death_link\":false", "\"death_link\":false,\"death_link\":false",
       "duplicate field `death_link`"},
      {"\"kind\":\"Permanent\",", "", "missing field `kind`"},
      {"\"save\":", "\"save\":\"x\",\"save\":", "duplicate field `save`"},
  };
  for (const auto& c : nested) {
    std::string changed = text;
    const std::size_t at = changed.find(c.from);
    // If the writer's format changed, the search string would be missing; this stops the test
    // there, before replace() is called with an invalid position.
    ASSERT_NE(at, std::string::npos) << c.from;
    changed.replace(at, c.from.size(), c.to);
    write_text_file(profile.bridge_dir / "snapshot.json", changed);
    auto refused_inside = client->poll_snapshot();
    ASSERT_FALSE(refused_inside) << c.error;
    EXPECT_EQ(refused_inside.error().rfind(path + ": " + c.error + " at line 1 column ", 0), 0u)
        << refused_inside.error();
  }
}

// The limit is inclusive: exactly kMaxReceipts receipts pass and one more is refused.
TEST_F(SnapshotTest, ReceiptLimit) {
  for (std::size_t count : {kMaxReceipts, kMaxReceipts + 1}) {
    std::vector<JsonObject::Member> receipts;
    // The ids are generated in numeric order, which is not string order ("r10" sorts before "r2"),
    // hence from_unsorted below.
    for (std::size_t i = 0; i < count; ++i) {
      const std::string id = "r" + std::to_string(i);
      receipts.emplace_back(
          id, effect_value({id, kestrune_client_core::EffectKind::Permanent, JsonValue(nullptr)}));
    }
    JsonObject snapshot = valid_snapshot(1);
    snapshot.insert_or_assign("receipts",
                              JsonValue(JsonObject::from_unsorted(std::move(receipts))));
    publish(snapshot);
    auto polled = client->poll_snapshot();
    // Passing shows only indirectly: heartbeat 1 is the first one seen, so the freshness error
    // means that the bounds check before it let the snapshot through. The receipts have no
    // permanent states, which a poll accepts; only is_effect_applied objects to that.
    if (count == kMaxReceipts) {
      EXPECT_EQ(polled.error(), "waiting for fresh advancing game heartbeat");  // passed the bound
    } else {
      EXPECT_EQ(polled.error(), "snapshot catalogue/receipt bounds invalid");
    }
  }
}

// When the snapshot cannot be read, all the fields carry the same failure, and readiness gives it
// as its reason. A game that is merely not ready still has its identity, locations and goal
// reported.
TEST_F(SnapshotTest, ObservationCarriesFailuresOrTheGameState) {
  auto failed = client->observe_game();
  const std::string missing =
      (profile.bridge_dir / "snapshot.json").string() + ": " + tide_link::os_error_text(ENOENT);
  EXPECT_EQ(failed.identity.error(), missing);
  EXPECT_EQ(failed.checked_locations.error(), missing);
  EXPECT_EQ(failed.goal.error(), missing);
  EXPECT_EQ(failed.ready, kestrune_client_core::GameReadiness::not_ready(missing));

  JsonObject snapshot = valid_snapshot(1);
  snapshot.insert_or_assign("ready", JsonValue(false));
  snapshot.insert_or_assign("goal", JsonValue(true));
  publish_fresh(snapshot);
  auto observation = client->observe_game();
  ASSERT_TRUE(observation.identity);
  EXPECT_EQ(*observation.identity, test_identity());
  EXPECT_EQ(observation.ready, kestrune_client_core::GameReadiness::not_ready("game is not ready"));
  ASSERT_TRUE(observation.checked_locations);
  EXPECT_EQ(*observation.checked_locations, (kestrune_client_core::LocationSet{1001, 1002}));
  ASSERT_TRUE(observation.goal);
  EXPECT_TRUE(*observation.goal);
}

// `answer` is empty where an error is expected, and then `error` holds its text.
struct AppliedCase {
  const char* name;
  std::function<void(JsonObject&)> change;
  std::optional<bool> answer;
  std::string error;
};

// A receipt is the evidence: without one the answer is false, whatever the permanent state says.
// With one, its effect must equal the asked one, and then the state decides between true and
// false.
TEST_F(SnapshotTest, IsEffectAppliedByReceiptAndPermanentState) {
  const std::string id = test_effect().id;
  auto receipt_with = [id](JsonValue effect) {
    return [id, effect](JsonObject& s) {
      s.insert_or_assign("receipts", JsonValue(JsonObject{{id, effect}}));
    };
  };
  auto state = [id](bool held) {
    return [id, held](JsonObject& s) {
      s.insert_or_assign("permanent_states", JsonValue(JsonObject{{id, held}}));
    };
  };
  auto both = [](std::function<void(JsonObject&)> a, std::function<void(JsonObject&)> b) {
    return [a, b](JsonObject& s) {
      a(s);
      b(s);
    };
  };
  // 17.0 equals 17 as a number but not as a JSON value, so the receipt has to be reported as a
  // mismatch.
  kestrune_client_core::Effect as_float = test_effect();
  as_float.payload.if_object()->insert_or_assign("item", JsonValue(17.0));
  kestrune_client_core::Effect repeatable = test_effect();
  repeatable.kind = kestrune_client_core::EffectKind::Repeatable;
  const std::vector<AppliedCase> cases = {
      {"no receipt, although a permanent state", state(true), false, ""},
      {"receipt and state true", both(receipt_with(effect_value(test_effect())), state(true)), true,
       ""},
      {"receipt and state false", both(receipt_with(effect_value(test_effect())), state(false)),
       false, ""},
      {"receipt without state", receipt_with(effect_value(test_effect())), std::nullopt,
       "no permanent-state observation"},
      {"1 against 1.0", both(receipt_with(effect_value(as_float)), state(true)), std::nullopt,
       "receipt payload mismatch"},
      {"other kind", both(receipt_with(effect_value(repeatable)), state(true)), std::nullopt,
       "receipt payload mismatch"},
  };
  // Each case uses two heartbeats, 1 and 2 for the first, 3 and 4 for the second, so the value
  // rises across the whole loop and the second publication of a case is always fresh.
  std::uint64_t heartbeat = 1;
  for (const auto& c : cases) {
    JsonObject snapshot = valid_snapshot(heartbeat);
    c.change(snapshot);
    publish(snapshot);
    (void)client->poll_snapshot();
    snapshot.insert_or_assign("heartbeat", JsonValue(++heartbeat));
    publish(snapshot);
    ++heartbeat;
    // No poll follows the second publication, so this call has to read the file itself. In the
    // first case an answer from the earlier poll, at heartbeat 1, would be refused as not fresh.
    auto applied = client->is_effect_applied(test_effect());
    // Tests whether an answer is expected, not whether it is true: a case expecting false takes
    // this branch too.
    if (c.answer) {
      ASSERT_TRUE(applied) << c.name << ": " << applied.error();
      EXPECT_EQ(*applied, *c.answer) << c.name;
    } else {
      ASSERT_FALSE(applied) << c.name;
      EXPECT_EQ(applied.error(), c.error) << c.name;
    }
  }
}

// The file decides every answer, however the game rewrites it: by rename or in place, to the
// same size, with only its receipts changed, or broken.
TEST_F(SnapshotTest, AnswersFollowEveryRewriteOfTheFile) {
  const std::string id = test_effect().id;
  const auto with = [&](const kestrune_client_core::Effect& receipt, JsonValue state) {
    JsonObject snapshot = valid_snapshot(1);
    snapshot.insert_or_assign("receipts", JsonValue(JsonObject{{id, effect_value(receipt)}}));
    snapshot.insert_or_assign("permanent_states", JsonValue(JsonObject{{id, std::move(state)}}));
    return snapshot;
  };
  kestrune_client_core::Effect other_item = test_effect();
  // In the in-place round "held again" is written with heartbeat 5 and the other item with 6, in
  // the rename round with 11 and 12. The two files are thus equally long each time, and size alone
  // cannot reveal the change.
  other_item.payload.if_object()->insert_or_assign("item", JsonValue(18));  // same size as 17
  const auto path = profile.bridge_dir / "snapshot.json";
  const auto write_in_place = [&](const std::string& text) { write_text_file(path, text); };
  // A rename puts a new file under the name, while writing in place keeps the file and changes its
  // content; the client must notice both.
  const auto write_by_rename = [&](const std::string& text) {
    write_text_file(profile.bridge_dir / "snapshot.tmp", text);
    std::filesystem::rename(profile.bridge_dir / "snapshot.tmp", path);
  };
  struct Case {
    const char* name;
    JsonObject snapshot;
    tide_link::Result<bool> answer;
  };
  // Neighbouring cases expect different results, so an answer kept from the previous file would
  // fail. The valid state returns twice to show that a refusal or a lost receipt is not remembered
  // either.
  const std::vector<Case> cases = {
      {"held", with(test_effect(), JsonValue(true)), true},
      {"state turned false", with(test_effect(), JsonValue(false)), false},
      {"held again", with(test_effect(), JsonValue(true)), true},
      {"receipt of another item, same size", with(other_item, JsonValue(true)),
       tide_link::Err(std::string("receipt payload mismatch"))},
      {"receipt gone", valid_snapshot(1), false},
      {"held once more", with(test_effect(), JsonValue(true)), true},
  };
  publish_fresh(cases[0].snapshot);
  // publish_fresh left the tracker at 2, so the first rewrite carries 3. The twelve rewrites end
  // at 14 and the broken one below gets 15.
  std::uint64_t heartbeat = 2;
  const std::vector<std::function<void(const std::string&)>> writes = {write_in_place,
                                                                       write_by_rename};
  for (const auto& write : writes) {
    for (const auto& c : cases) {
      JsonObject snapshot = c.snapshot;
      snapshot.insert_or_assign("heartbeat", JsonValue(++heartbeat));
      std::string text;
      tide_link::json_write_value(text, JsonValue(snapshot));
      write(text);
      // The look is taken first and the question follows it, the order a tick uses. A good
      // identity shows that the rewritten file was accepted, so a mismatch below comes from the
      // receipt and not from the snapshot.
      ASSERT_TRUE(client->observe_game().identity) << c.name;
      auto applied = client->is_effect_applied(test_effect());
      ASSERT_EQ(applied.ok(), c.answer.ok()) << c.name;
      if (applied) {
        EXPECT_EQ(*applied, *c.answer) << c.name;
      } else {
        EXPECT_EQ(applied.error(), c.answer.error()) << c.name;
      }
    }
  }

  // A broken rewrite gives exactly the error of a parse of the whole file.
  JsonObject broken = with(test_effect(), JsonValue(true));
  broken.insert_or_assign("heartbeat", JsonValue(++heartbeat));
  JsonValue odd_receipt = effect_value(test_effect());
  // An unknown kind makes the receipt unreadable although the JSON itself is well-formed.
  odd_receipt.if_object()->insert_or_assign("kind", JsonValue("Sometimes"));
  broken.insert_or_assign("receipts", JsonValue(JsonObject{{id, odd_receipt}}));
  std::string text;
  tide_link::json_write_value(text, JsonValue(broken));
  write_in_place(text);
  const auto refused = client->poll_snapshot();
  ASSERT_FALSE(refused);
  // The text compared includes the position. SnapshotParser may first parse a shortened text,
  // where positions differ, and drops that result on failure to parse the whole text again; an
  // error taken from the shortened text would not match here.
  EXPECT_EQ(refused.error(), path.string() + ": " + parse_snapshot(text).error().to_string());
}

// A tick's questions answer from its look without reading the file, until a delivery ends the
// look; a look whose heartbeat has gone stale answers as a poll of the same bytes would.
TEST_F(SnapshotTest, QuestionsOfATickAnswerFromItsLook) {
  JsonObject snapshot = valid_snapshot(1);
  snapshot.insert_or_assign("receipts",
                            JsonValue(JsonObject{{test_effect().id, effect_value(test_effect())}}));
  snapshot.insert_or_assign("permanent_states",
                            JsonValue(JsonObject{{test_effect().id, JsonValue(true)}}));
  publish_fresh(snapshot);
  ASSERT_TRUE(client->observe_game().identity);
  // The counts are cleared after the look, so that its own opening of the file is not charged to
  // the questions.
  env.faults.reset_counts();
  for (int i = 0; i < 3; ++i) {
    auto applied = client->is_effect_applied(test_effect());
    ASSERT_TRUE(applied) << applied.error();
    EXPECT_TRUE(*applied);
  }
  EXPECT_EQ(env.faults.calls(test_support::EnvCall::kOpen), 0u);

  // Nothing answers the delivery's command; afterwards the questions read the file again.
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect()).kind(),
            kestrune_client_core::EffectOutcome::Kind::Uncertain);
  // Drops the opens the delivery made itself, leaving exactly the one the next question needs.
  env.faults.reset_counts();
  (void)client->is_effect_applied(test_effect());
  EXPECT_EQ(env.faults.calls(test_support::EnvCall::kOpen), 1u);

  snapshot.insert_or_assign("heartbeat", JsonValue(3));
  publish(snapshot);
  ASSERT_TRUE(client->observe_game().identity);
  // One millisecond past the limit, with the file untouched and no new look taken: the question
  // must still weigh the heartbeat's age and not just repeat the look's earlier answer.
  env.faults.sleep_for(std::chrono::milliseconds(profile.stale_after_ms + 1));
  EXPECT_EQ(client->is_effect_applied(test_effect()).error(),
            "waiting for fresh advancing game heartbeat");
}

// Walks of several records, as a runner asks them tick after tick while the game rewrites only
// its heartbeat or changes a record between walks: every answer is the one the file gives, also
// for another effect under a known id, a result the game lost, a record new in the middle of the
// walk, another order, and after a new pairing.
TEST_F(SnapshotTest, WalksOfRecordsAnswerAsTheFileDoes) {
  using kestrune_client_core::Effect;
  const std::vector<Effect> held = {test_effect("received:00000000000000000001"),
                                    test_effect("received:00000000000000000002"),
                                    test_effect("received:00000000000000000003")};
  // Keeps the id of held[1] and changes only the payload, so a lookup by id alone would take the
  // two for the same effect.
  Effect other_payload = held[1];
  other_payload.payload.if_object()->insert_or_assign("item", JsonValue(18));
  const Effect fresh = test_effect("received:00000000000000000004");
  // Builds a snapshot from pairs of effect and state. A null state means the receipt is there but
  // permanent_states has no entry for it, which is not the same as a state of false.
  const auto game_with = [&](const std::vector<std::pair<Effect, JsonValue>>& records) {
    JsonObject receipts;
    JsonObject states;
    for (const auto& [effect, state] : records) {
      receipts.insert_or_assign(effect.id, effect_value(effect));
      if (!state.is_null()) states.insert_or_assign(effect.id, state);
    }
    JsonObject snapshot = valid_snapshot(1);
    snapshot.insert_or_assign("receipts", JsonValue(std::move(receipts)));
    snapshot.insert_or_assign("permanent_states", JsonValue(std::move(states)));
    return snapshot;
  };
  const auto all_held = game_with(
      {{held[0], JsonValue(true)}, {held[1], JsonValue(true)}, {held[2], JsonValue(true)}});
  // `journal` is the token of the walk's journal: one journal never asks with another effect
  // under an id, so another payload under a known id comes from another journal.
  struct Case {
    const char* name;
    JsonObject snapshot;
    std::vector<Effect> walk;
    std::uint64_t journal = 7;
    // Pairs again before the case's ticks.
    bool pair_again = false;
  };
  // The walks differ from their neighbours in one respect at a time: the asked effects, the game's
  // records, their order or the pairing. `fresh` has no receipt in all_held, so false is expected
  // for it while the records around it are true.
  const std::vector<Case> cases = {
      {"all held", all_held, held},
      {"another payload under a known id", all_held, {held[0], other_payload, held[2]}, 8},
      {"all held again", all_held, held},
      {"the game's receipt changed under a known id",
       game_with({{held[0], JsonValue(true)},
                  {other_payload, JsonValue(true)},
                  {held[2], JsonValue(true)}}),
       held},
      {"the game lost a result",
       game_with(
           {{held[0], JsonValue(true)}, {held[1], JsonValue(false)}, {held[2], JsonValue(true)}}),
       held},
      {"a state gone",
       game_with({{held[0], JsonValue(true)}, {held[1], JsonValue()}, {held[2], JsonValue(true)}}),
       held},
      {"a receipt gone", game_with({{held[0], JsonValue(true)}, {held[2], JsonValue(true)}}), held},
      {"a record new in the middle", all_held, {held[0], held[1], fresh, held[2]}},
      {"another order", all_held, {held[2], held[0], held[1]}},
      {"the same question twice", all_held, {held[0], held[0], held[1]}},
      {"after a new pairing", all_held, held, 7, true},
  };
  std::uint64_t heartbeat = 2;
  publish_fresh(all_held);
  // Without journal tokens, and then with them, every answer is the fresh parse's.
  for (const bool with_tokens : {false, true}) {
    // The second round starts after the first one's new pairing, while the prepared snapshots
    // still hold the first challenge. That is why each tick puts in the session's current one.
    for (const auto& c : cases) {
      if (c.pair_again) {
        pair();
        JsonObject snapshot = c.snapshot;
        snapshot.insert_or_assign("challenge", JsonValue(client->session()->challenge));
        snapshot.insert_or_assign("heartbeat", JsonValue(++heartbeat));
        publish(snapshot);
        ASSERT_FALSE(client->poll_snapshot()) << c.name;  // a first heartbeat is not yet fresh
      }
      // The second and third ticks change nothing but the heartbeat, so they ask the same
      // questions again over unchanged records.
      for (int tick = 0; tick < 3; ++tick) {
        JsonObject snapshot = c.snapshot;
        snapshot.insert_or_assign("challenge", JsonValue(client->session()->challenge));
        snapshot.insert_or_assign("heartbeat", JsonValue(++heartbeat));
        std::string text;
        tide_link::json_write_value(text, JsonValue(snapshot));
        write_text_file(profile.bridge_dir / "snapshot.json", text);
        const auto observed = client->observe_game();
        ASSERT_TRUE(observed.identity) << c.name << ": " << observed.identity.error();
        // Parsed directly from the text just written, apart from anything the client keeps between
        // ticks, so it can serve as the reference.
        const Snapshot expected = *parse_snapshot(text);
        for (const Effect& effect : c.walk) {
          // Stays false when there is no receipt. Otherwise a differing effect is reported before
          // a missing state, so a record with both faults gives the mismatch.
          tide_link::Result<bool> answer = false;
          if (const auto receipt = expected.receipts.find(effect.id);
              receipt != expected.receipts.end()) {
            const auto state = expected.permanent_states.find(effect.id);
            if (receipt->second != effect) {
              answer = tide_link::Err(std::string("receipt payload mismatch"));
            } else if (state == expected.permanent_states.end()) {
              answer = tide_link::Err(std::string("no permanent-state observation"));
            } else {
              answer = state->second;
            }
          }
          // The round without journal tokens passes 0.
          const auto applied = client->is_effect_applied(effect, with_tokens ? c.journal : 0);
          ASSERT_EQ(applied.ok(), answer.ok()) << c.name << ", " << effect.id;
          if (applied) {
            EXPECT_EQ(*applied, *answer) << c.name << ", " << effect.id;
          } else {
            EXPECT_EQ(applied.error(), answer.error()) << c.name << ", " << effect.id;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kestrune_file_bridge::testing
