// The simulated game keeps the duties docs/bridge.md gives a game towards the client: a new or a
// restored result is in the save and in snapshot.json before ack.json, a receipt is the command's
// effect as it came, and a receipt is never replaced.
#include "simulated_game/simulated_game.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "bridge_fixture.h"
#include "tide_link/json/json_reader.h"

namespace kestrune_file_bridge::testing {
namespace {

using kestrune_client_core::EffectOutcome;
using tide_link::JsonObject;
using tide_link::JsonValue;

JsonValue read_json(const std::filesystem::path& path) {
  auto value = tide_link::json_read_document(read_text_file(path));
  EXPECT_TRUE(value) << path;
  return value ? std::move(*value) : JsonValue();
}

class SimulatedGameTest : public BridgeTest {
 protected:
  // The game again, on an Env of its own that shows each file it publishes.
  void SetUp() override {
    BridgeTest::SetUp();
    test_support::SimulatedGameOptions options;
    options.bridge_dir = profile.bridge_dir;
    options.save_dir = dir / "saves";
    options.boot = "boot-1";
    game = std::make_unique<test_support::SimulatedGame>(game_env, options);
  }

  std::uint64_t applied(const std::string& id) const {
    return test_support::SimulatedGame::applied_count(dir / "saves", profile.save, id);
  }

  JsonValue receipt(const std::string& id) const {
    const JsonValue snapshot = read_json(profile.bridge_dir / "snapshot.json");
    const JsonValue* found = snapshot.find("receipts");
    return found != nullptr && found->find(id) != nullptr ? *found->find(id) : JsonValue();
  }

  test_support::TurnTakingEnv game_env;
};

TEST_F(SimulatedGameTest, ANewAndARestoredResultAreSavedAndPublishedBeforeTheAcknowledgement) {
  pair_with_fresh_game();
  game_answers_during_pauses();
  const std::string id = test_effect().id;
  std::uint64_t expected_applications = 1;
  int acknowledged = 0;
  game_env.on_rename = [&](const std::filesystem::path& to) {
    if (to.filename() != "ack.json") return;
    ++acknowledged;
    const JsonValue snapshot = read_json(profile.bridge_dir / "snapshot.json");
    const JsonValue command = read_json(profile.bridge_dir / "command.json");
    EXPECT_EQ(*snapshot.find("receipts")->find(id), *command.find("effect"));
    EXPECT_EQ(*snapshot.find("permanent_states")->find(id), JsonValue(true));
    EXPECT_EQ(applied(id), expected_applications) << "the save, written before";
  };
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect()), EffectOutcome::applied());

  ASSERT_TRUE(game->lose_result(id));
  ASSERT_TRUE(game->tick());
  expected_applications = 2;
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect()), EffectOutcome::applied());
  EXPECT_EQ(acknowledged, 2);
}

TEST_F(SimulatedGameTest, AReceiptIsTheCommandsEffectAndIsNeverReplaced) {
  pair_with_fresh_game();
  game_answers_during_pauses();
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect()), EffectOutcome::applied());
  const JsonValue command = read_json(profile.bridge_dir / "command.json");
  EXPECT_EQ(receipt(test_effect().id), *command.find("effect"));

  // A save brought from elsewhere holds another effect under the next id, its result lost.
  const std::string id = "received:00000000000000000001";
  const JsonValue foreign(JsonObject{
      {"id", JsonValue(id)},
      {"kind", JsonValue("Permanent")},
      {"payload", JsonValue(JsonObject{{"item", JsonValue(18)}, {"supported", JsonValue(true)}})}});
  ASSERT_TRUE(game->hold_receipt(foreign, false));
  ASSERT_TRUE(game->tick());
  EXPECT_EQ(client->deliver_effect(test_identity(), test_effect(id)),
            EffectOutcome::not_ready("the save holds another receipt"));
  ASSERT_TRUE(game->tick());
  EXPECT_EQ(receipt(id), foreign);
  EXPECT_EQ(applied(id), 0u);
}

}  // namespace
}  // namespace kestrune_file_bridge::testing
