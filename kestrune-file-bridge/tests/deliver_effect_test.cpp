/*
 * Runs deliveries on one thread and compares the outcome the client returns with what is then on
 * disk. The answer comes either from the simulated game, which takes turns in the client's pauses,
 * or from a hook that writes ack.json by hand as soon as command.json is renamed into place. A
 * delivery gets as far as a command only after pairing and a risen heartbeat, so most tests set
 * that up first. Time is virtual, so the cases that must run into the timeout cost little real
 * time.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "kestrune_file_bridge/command_record.h"
#include "tide_link/json/json_reader.h"
#include "tide_link/json/json_writer.h"

namespace kestrune_file_bridge::testing {
namespace {

using kestrune_client_core::EffectOutcome;
using tide_link::JsonObject;
using tide_link::JsonValue;

// Uncertain rather than rejected, because the command was already published when the wait ran out
// and the game may have applied it without the client learning of it.
const EffectOutcome kTimedOut = EffectOutcome::uncertain(
    "command queued; durable acknowledgement timed out; explicit recovery required");

class DeliverTest : public BridgeTest {
 protected:
  // A short wait keeps the many timeouts below quick; the game takes a turn per 10 ms poll.
  void SetUp() override {
    // The base goes first: it fills `profile`, which the reopening below changes and opens again.
    BridgeTest::SetUp();
    reopen_with_ack_timeout(300);
  }

  // The timeout reaches a client through the profile it is opened with, so a new value needs a new
  // client. Call this before pairing, because the new client has no session yet.
  void reopen_with_ack_timeout(std::uint64_t ms) {
    profile.ack_timeout_ms = ms;
    // The old client has to go before the next one opens, since a client holds a lock on the
    // bridge while it lives.
    client.reset();
    auto opened = BridgeClient::open(env, profile);
    ASSERT_TRUE(opened) << opened.error();
    client.emplace(std::move(*opened));
  }

  // Reads the count from the game's save directory, so it tells what the game did, whatever
  // outcome the client was given.
  std::uint64_t applied_count(const std::string& id = test_effect().id) {
    return test_support::SimulatedGame::applied_count(dir / "saves", "save-alpha", id);
  }
};

TEST_F(DeliverTest, TheGameAppliesOnceAndThenHoldsTheEffect) {
  pair_with_fresh_game();
  game_answers_during_pauses();
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect()), EffectOutcome::applied());
  EXPECT_EQ(applied_count(), 1u);
  auto held = client->is_effect_applied(test_effect());
  ASSERT_TRUE(held) << held.error();
  EXPECT_TRUE(*held);

  // The command on disk is the pretty-printed record.
  const std::string command = read_text_file(profile.bridge_dir / "command.json");
  // `rfind` with position 0 can match only at the start, which makes this a prefix test. It stops
  // at the challenge, whose value the test does not know.
  EXPECT_EQ(command.rfind("{\n  \"version\": 1,\n  \"challenge\": \"", 0), 0u) << command;
  EXPECT_NE(command.find("\n  \"effect\": {\n    \"id\": \"received:00000000000000000000\",\n"
                         "    \"kind\": \"Permanent\",\n    \"payload\": {\n      \"item\": 17,"),
            std::string::npos)
      << command;

  // Delivered again, the game recognises it and applies nothing.
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect()),
            EffectOutcome::already_satisfied());
  EXPECT_EQ(applied_count(), 1u);
}

TEST_F(DeliverTest, OutcomesDecidedBeforeAnythingIsWritten) {
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect()),
            EffectOutcome::not_ready("not paired"));
  pair();
  // The test does not poll here, so it is the deliveries that read the snapshot. After one turn
  // there is a heartbeat but no rise yet, and the next turn supplies the rise.
  ASSERT_TRUE(game->tick());
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect()),
            EffectOutcome::not_ready("waiting for fresh advancing game heartbeat"));
  ASSERT_TRUE(game->tick());
  // The save alone differs; one differing field is enough to refuse the whole identity.
  auto other = test_identity();
  other.save = "save-beta";
  EXPECT_EQ(client->deliver_effect(other, test_effect()),
            EffectOutcome::rejected("session mismatch"));
  game->set_ready(false);
  ASSERT_TRUE(game->tick());
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect()),
            EffectOutcome::not_ready("game is not ready; nothing queued"));
  // Covers all four refusals above: had one of them published its command, the file would still be
  // here.
  EXPECT_FALSE(std::filesystem::exists(profile.bridge_dir / "command.json"));
}

TEST_F(DeliverTest, AnAckLeftFromAnEarlierAttemptEndsInTheTimeout) {
  pair_with_fresh_game();
  game_answers_during_pauses();
  ASSERT_EQ(client->deliver_effect(test_identity(), test_effect("first")),
            EffectOutcome::applied());
  const std::string old_ack = read_text_file(profile.bridge_dir / "ack.json");
  // The game goes on applying but writes no answer, so each poll of the client finds the ack for
  // "first". Taking that one for "second" would report a success nobody confirmed.
  game->faults().no_ack = true;
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect("second")), kTimedOut);
  EXPECT_EQ(read_text_file(profile.bridge_dir / "ack.json"), old_ack);  // never touched
  // The game applied it all the same: only the acknowledgement was lost.
  EXPECT_EQ(applied_count("second"), 1u);
}

// `change` edits a faithful copy of the command before it is written as the ack. `matches` says
// whether the client should accept the result or wait until the timeout.
struct AckCase {
  const char* name;
  std::function<void(JsonObject&)> change;
  bool matches;
};

// Answers every command at once by copying it into ack.json with `change` applied.
class HandWrittenAckTest : public DeliverTest {
 protected:
  // The hook runs when the command has reached its final name, so the answer is already on disk at
  // the client's first look. A further call replaces the earlier hook, which lets a loop set a new
  // answer for each case.
  void answer_with(std::function<void(JsonObject&)> change) {
    env.on_rename = [this, change](const std::filesystem::path& published) {
      if (published.filename() != "command.json") return;
      auto command = tide_link::json_read_document(read_text_file(published));
      ASSERT_TRUE(command);
      JsonObject ack = *command->if_object();
      ack.insert_or_assign("outcome", JsonValue("Applied"));
      // Runs after the outcome is set, so a case can replace the outcome too.
      change(ack);
      std::string text;
      tide_link::json_write_value(text, JsonValue(std::move(ack)));
      // Written with a plain stream and not through `env`, so this write does not set off the hook
      // again.
      write_text_file(profile.bridge_dir / "ack.json", text);
    };
  }
};

TEST_F(HandWrittenAckTest, OnlyAnExactCopyOfTheCommandMatches) {
  // Both helpers return closures that run later, during a delivery, so they capture key and value
  // by copy.
  auto set = [](const char* key, JsonValue value) {
    return [key, value](JsonObject& ack) { ack.insert_or_assign(key, value); };
  };
  // `record` must name an object that the command holds, since the result of `find` is used
  // directly.
  auto inside = [](const char* record, const char* key, JsonValue value) {
    return [record, key, value](JsonObject& ack) {
      ack.find(record)->if_object()->insert_or_assign(key, value);
    };
  };
  // Extra keys pass inside `effect` and `identity` but not at the top level, while a changed value
  // fails at any depth, even 17.0 for the integer 17. A bare `Rejected` fails because that outcome
  // carries a text, whereas `Applied` stands alone.
  const std::vector<AckCase> cases = {
      {"exact copy", [](JsonObject&) {}, true},
      {"extra key inside effect", inside("effect", "note", JsonValue(1)), true},
      {"extra key inside identity", inside("identity", "note", JsonValue(1)), true},
      {"extra top-level key", set("note", JsonValue(1)), false},
      {"another save", inside("identity", "save", JsonValue("save-beta")), false},
      {"another attempt", set("attempt", JsonValue("1-2-3")), false},
      {"another boot", set("boot", JsonValue("boot-0")), false},
      {"version 2", set("version", JsonValue(2)), false},
      {"payload 17.0 for 17",
       [](JsonObject& ack) {
         // The payload lies two levels down, one deeper than `inside` reaches.
         ack.find("effect")->if_object()->find("payload")->if_object()->insert_or_assign(
             "item", JsonValue(17.0));
       },
       false},
      {"another kind", inside("effect", "kind", JsonValue("Repeatable")), false},
      {"outcome as bare Rejected", set("outcome", JsonValue("Rejected")), false},
  };
  pair_with_fresh_game();
  for (const auto& c : cases) {
    answer_with(c.change);
    // The game keeps beating while the client waits, so the snapshot stays fresh.
    game_answers_during_pauses();
    // Otherwise the game could answer the same command itself during a pause, and a case that must
    // time out would get a valid ack.
    game->faults().no_ack = true;
    const auto outcome = client->deliver_effect(test_identity(), test_effect());
    EXPECT_EQ(outcome, c.matches ? EffectOutcome::applied() : kTimedOut) << c.name;
  }
}

TEST_F(HandWrittenAckTest, TheGamesOwnTextPassesThroughUnchanged) {
  pair_with_fresh_game();
  for (const auto& outcome : {EffectOutcome::rejected("item not in this edition: \"Amber Key\""),
                              EffectOutcome::not_ready(""), EffectOutcome::uncertain("power cut"),
                              EffectOutcome::already_satisfied()}) {
    // Capturing `outcome` by reference is enough, because the hook runs within the delivery of the
    // same iteration. The outcome goes through text since `write_json` writes text while the ack
    // holds parsed values.
    answer_with([&outcome](JsonObject& ack) {
      std::string text;
      kestrune_client_core::write_json(text, outcome);
      ack.insert_or_assign("outcome", *tide_link::json_read_document(text));
    });
    // The game takes no turns in this loop: the answer is there before the client would pause.
    EXPECT_EQ(client->deliver_effect(test_identity(), test_effect()), outcome);
  }
}

TEST_F(HandWrittenAckTest, TheWaitStartsOnlyAfterTheCommandIsWritten) {
  // Done before pairing, which the new client needs for itself. A wait counted from before the
  // publication would have used up these 50 ms many times over.
  reopen_with_ack_timeout(50);
  pair_with_fresh_game();
  // Publishing takes a (virtual) second, far longer than the timeout; the answer is there at once.
  answer_with([this](JsonObject&) { env.faults.sleep_for(std::chrono::seconds(1)); });
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect()), EffectOutcome::applied());
}

TEST_F(DeliverTest, LateAcknowledgementsWithinAndPastTheTimeout) {
  pair_with_fresh_game();
  game_answers_during_pauses();
  // Each pause of the client is one game turn of 10 ms: 300 ms allow about 30 turns.
  game->faults().ack_delay_ticks = 10;
  // Each delivery here has its own id; a repeated one would be answered as already satisfied. Ten
  // turns make about 100 ms, well within the 300.
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect("a")), EffectOutcome::applied());
  // Forty turns make about 400 ms, so the answer would come after the client has given up.
  game->faults().ack_delay_ticks = 40;
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect("b")), kTimedOut);
  // With the delay cleared, the wrong attempt alone accounts for the third timeout.
  game->faults().ack_delay_ticks = 0;
  game->faults().wrong_attempt = true;
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect("c")), kTimedOut);
}

TEST_F(DeliverTest, AFailedPublicationIsUncertain) {
  pair_with_fresh_game();
  // The fault hits the rename that puts the command in place. A full disk is not among the errors
  // that are retried, so a single injected failure ends the publication.
  env.faults.inject(
      {.call = test_support::EnvCall::kRename, .code = ENOSPC, .path_contains = "command.json"});
  const auto path = profile.bridge_dir / "command.json";
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect()),
            EffectOutcome::uncertain("command publication failed: " + path.string() +
                                     ": durable host store: " + tide_link::os_error_text(ENOSPC)));
}

}  // namespace
}  // namespace kestrune_file_bridge::testing
