#pragma once
// A client worker built as the program builds it for a prepared run: the real session client on
// the demo patch's room of the local test server, the prepared run's game adapter and journal, and
// a simulated game that takes its turn before each tick and whenever the client pauses (the
// bridge's clock is virtual). No game runs until a test starts one. Waits for the network are
// bounded by a real-time deadline.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archipelago_scripted_room/scripted_room.h"
#include "archipelago_test_server/test_server.h"
#include "fault_env/temp_dir.h"
#include "fault_env/turn_taking_env.h"
#include "game_adapter/game_adapter.h"
#include "game_adapter/run_preparation.h"
#include "kestrune_client/client_worker.h"
#include "kestrune_client_core/archipelago_session.h"
#include "kestrune_client_core/item_history.h"
#include "live_worker.h"
#include "local_archipelago_room/demo_room.h"
#include "pilot_game.h"
#include "simulated_game/simulated_game.h"
#include "zolvin_patch_fixture/valid_patch.h"

namespace kestrune_client::testing {

class PilotWorker {
 public:
  PilotWorker() : room(server, local_archipelago_room::demo_room()) {
    using namespace std::chrono_literals;
    const auto patch = dir / "demo.apzol2";
    EXPECT_TRUE(game_adapter_test::write_patch_archive(patch, game_adapter_test::valid_patch()));
    auto prepared = game_adapter::prepare_run(patch, dir / "run", server.url(), "save-pilot");
    EXPECT_TRUE(prepared) << prepared.error();
    if (!prepared) return;
    profile = *prepared;
    auto opened = game_adapter::open_prepared_run(profile, env);
    EXPECT_TRUE(opened) << opened.error();
    if (!opened) return;
    env.on_sleep = [this] {
      if (game) {
        EXPECT_TRUE(game->tick());
      }
    };
    auto connector = std::make_unique<kestrune_client_core::ArchipelagoConnector>(dir / "cache");
    auto runner = std::make_unique<kestrune_client_core::SessionRunner>(
        kestrune_client_core::RunnerConfig{server.url(), "Brindle", "Zolvin 2", std::nullopt, true,
                                           2s, 100ms},
        *connector, std::chrono::steady_clock::now());
    worker.emplace(
        WorkerParts{std::move(connector), std::move(runner),
                    std::make_unique<game_adapter::GameAdapter>(std::move(*opened)),
                    std::make_unique<kestrune_client_core::HostStore>(profile.journal_path, env)},
        [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)); });
  }

  // A new run of the game process under `boot`, with the saves of the last run.
  void start_game(const std::string& boot) {
    game = game_adapter_test::start_pilot_game(profile, dir / "saves", boot);
  }
  // The game process ends; its last snapshot stays in the folder.
  void stop_game() { game.reset(); }

  // The game's turn, then one tick of the worker.
  GuiSnapshot tick() {
    if (game) {
      EXPECT_TRUE(game->tick());
    }
    return worker_tick(*worker);
  }
  GuiSnapshot tick_until(const std::function<bool(const GuiSnapshot&)>& done) {
    return tick_until_done([this] { return tick(); }, done);
  }

  std::optional<std::string> command(GuiCommand::Variant command) {
    return handle_worker_command(*worker, GuiCommand{std::move(command)});
  }

  // Gives the slot the `nth` of the demo items, sent by another world.
  void give_demo_item(std::size_t nth) {
    room.give_items({local_archipelago_room::demo_items()[nth]}, local_archipelago_room::kDemoSlot);
  }

  // How often the game applied the effect of history item `index`, by its save.
  std::uint64_t applied(std::uint64_t index) const {
    return test_support::SimulatedGame::applied_count(
        dir / "saves", profile.save, kestrune_client_core::received_effect_key(index));
  }

  test_support::TempDir dir;
  archipelago_test_server::TestServer server;
  archipelago_scripted_room::ScriptedRoom room;
  kestrune_file_bridge::Profile profile;
  test_support::TurnTakingEnv env;
  std::unique_ptr<test_support::SimulatedGame> game;  // none: no game runs
  std::optional<ClientWorker> worker;                 // goes first: it holds the connection
};

}  // namespace kestrune_client::testing
