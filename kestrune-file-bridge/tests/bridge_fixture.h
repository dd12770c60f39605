#pragma once
// Shared set-up of the bridge's tests: a temporary run directory with a valid profile, a client
// whose Env runs on a virtual clock, and a simulated game that takes one turn whenever the client
// pauses (each 10 ms poll of a delivery, each 20 ms write retry), so that a delivery and the
// game's answer interleave deterministically on one thread.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "fault_env/fault_env.h"
#include "fault_env/temp_dir.h"
#include "fault_env/turn_taking_env.h"
#include "kestrune_file_bridge/bridge_client.h"
#include "simulated_game/simulated_game.h"

namespace kestrune_client_core {
// Readable outcomes in test failures.
inline void PrintTo(const EffectOutcome& outcome, std::ostream* out) {
  *out << debug_text(outcome);
}
}  // namespace kestrune_client_core

namespace kestrune_file_bridge::testing {

using test_support::TurnTakingEnv;

inline kestrune_client_core::SessionIdentity test_identity() {
  return {"Zolvin 2", "seed-48213", 0, 3, "save-alpha"};
}

inline Profile test_profile(const std::filesystem::path& run_dir) {
  Profile profile;
  profile.bridge_dir = run_dir / "bridge";
  profile.journal_path = run_dir / "journal.json";
  profile.endpoint = "ws://localhost:38281";
  profile.slot_name = "Player3";
  profile.game = "Zolvin 2";
  profile.save = "save-alpha";
  profile.contract = "zolvin2-v0.9.1-vantle-pilot1";
  profile.items[17] = ItemMapping{
      kestrune_client_core::EffectKind::Permanent,
      tide_link::JsonValue(tide_link::JsonObject{{"item", tide_link::JsonValue(17)},
                                                 {"supported", tide_link::JsonValue(true)}})};
  profile.locations = {1001, 1002, 1003};
  return profile;
}

inline kestrune_client_core::Effect test_effect(std::string id = "received:00000000000000000000") {
  return {std::move(id), kestrune_client_core::EffectKind::Permanent,
          tide_link::JsonValue(tide_link::JsonObject{{"item", tide_link::JsonValue(17)},
                                                     {"supported", tide_link::JsonValue(true)}})};
}

inline tide_link::JsonValue valid_slot_data() {
  return tide_link::JsonValue(tide_link::JsonObject{
      {"bridge_version", tide_link::JsonValue(1)},
      {"bridge_contract", tide_link::JsonValue("zolvin2-v0.9.1-vantle-pilot1")}});
}

inline std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_text_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    profile = test_profile(dir.path());
    auto opened = BridgeClient::open(env, profile);
    ASSERT_TRUE(opened) << opened.error();
    client.emplace(std::move(*opened));
    test_support::SimulatedGameOptions options;
    options.bridge_dir = profile.bridge_dir;
    options.save_dir = dir / "saves";
    options.boot = "boot-1";
    options.checked_locations = {1001};
    game = std::make_unique<test_support::SimulatedGame>(tide_link::posix_env(), options);
  }

  void pair() {
    auto paired = client->pair_session({"Zolvin 2", "seed-48213", 0, 3}, valid_slot_data());
    ASSERT_TRUE(paired) << paired.error();
  }

  // Pairs, then lets the game adopt the session and beat twice so its heartbeat is fresh.
  void pair_with_fresh_game() {
    pair();
    ASSERT_TRUE(game->tick());
    ASSERT_FALSE(client->poll_snapshot());  // the baseline
    ASSERT_TRUE(game->tick());
    auto fresh = client->poll_snapshot();
    ASSERT_TRUE(fresh) << fresh.error();
  }

  // The game takes a turn at every pause of the client.
  void game_answers_during_pauses() {
    env.on_sleep = [this] { ASSERT_TRUE(game->tick()); };
  }

  test_support::TempDir dir;
  TurnTakingEnv env;
  Profile profile;
  std::optional<BridgeClient> client;
  std::unique_ptr<test_support::SimulatedGame> game;
};

}  // namespace kestrune_file_bridge::testing
