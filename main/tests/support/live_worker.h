#pragma once
// A client worker over the real session client, connected to a scripted room on the local test
// server, with the test game and a journal in a temporary directory. The activity clock is
// fixed; waits for the network are bounded by a real-time deadline.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archipelago_scripted_room/scripted_room.h"
#include "archipelago_test_server/test_server.h"
#include "fault_env/temp_dir.h"
#include "kestrune_client/client_worker.h"
#include "kestrune_client_core/archipelago_session.h"
#include "test_game_adapter/test_game_adapter.h"

namespace kestrune_client::testing {

inline constexpr std::chrono::seconds kNetworkDeadline{30};

inline std::vector<std::string> activity_texts(const GuiSnapshot& snapshot,
                                               std::optional<ActivityKind> kind = {}) {
  std::vector<std::string> texts;
  for (const ActivityEntry& entry : snapshot.activity) {
    if (!kind || entry.kind == *kind) texts.push_back(entry.text);
  }
  return texts;
}

inline std::size_t count_text(const GuiSnapshot& snapshot, const std::string& text) {
  const auto texts = activity_texts(snapshot);
  return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

// Runs `tick` until `done` holds for a tick's snapshot; fails the test when the network deadline
// passes.
inline GuiSnapshot tick_until_done(const std::function<GuiSnapshot()>& tick,
                                   const std::function<bool(const GuiSnapshot&)>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kNetworkDeadline;
  for (;;) {
    GuiSnapshot snapshot = tick();
    if (done(snapshot)) return snapshot;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "no such tick before the deadline; last detail: "
                    << snapshot.delivery_detail.value_or("(none)");
      return snapshot;
    }
    std::this_thread::yield();
  }
}

class LiveWorker {
 public:
  // `configure` may change the runner's settings before the first connection opens.
  explicit LiveWorker(
      archipelago_scripted_room::RoomScript script = archipelago_scripted_room::one_player_room(),
      const std::function<void(kestrune_client_core::RunnerConfig&)>& configure = {})
      : room(server, std::move(script)) {
    using namespace std::chrono_literals;
    auto connector = std::make_unique<kestrune_client_core::ArchipelagoConnector>(*dir / "cache");
    kestrune_client_core::RunnerConfig config{server.url(), "Player1", "Zolvin 2", std::nullopt,
                                              true,         2s,        100ms};
    if (configure) configure(config);
    auto runner =
        std::make_unique<kestrune_client_core::SessionRunner>(std::move(config), *connector, now());
    auto adapter = std::make_unique<test_support::TestGameAdapter>();
    game = adapter.get();
    worker.emplace(
        WorkerParts{std::move(connector), std::move(runner), std::move(adapter),
                    std::make_unique<kestrune_client_core::HostStore>(*dir / "journal.json")},
        [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)); },
        [this] { return now(); });
  }

  // The runner's clock: the steady clock moved on by every skip_ahead so far.
  kestrune_client_core::Instant now() const { return std::chrono::steady_clock::now() + skipped_; }
  // Lets the reconnect delay pass without waiting for it.
  void skip_ahead(std::chrono::steady_clock::duration by) { skipped_ += by; }

  GuiSnapshot tick() { return worker_tick(*worker); }

  // Ticks until `done` holds for a tick's snapshot; fails the test when the deadline passes.
  GuiSnapshot tick_until(const std::function<bool(const GuiSnapshot&)>& done) {
    return tick_until_done([this] { return tick(); }, done);
  }

  // Ticks until the session is paired and the item history complete: a full delivery run.
  GuiSnapshot tick_until_delivering() {
    return tick_until([](const GuiSnapshot& s) {
      return s.ap == ConnectionState::Authenticated && s.process == ProcessState::Attached &&
             !s.delivery_detail;
    });
  }

  std::optional<std::string> command(GuiCommand::Variant command) {
    return handle_worker_command(*worker, GuiCommand{std::move(command)});
  }

  std::unique_ptr<test_support::TempDir> dir = std::make_unique<test_support::TempDir>();
  archipelago_test_server::TestServer server;
  archipelago_scripted_room::ScriptedRoom room;
  test_support::TestGameAdapter* game = nullptr;  // owned by the worker
  std::optional<ClientWorker> worker;             // goes first: it holds the connection

 private:
  std::chrono::steady_clock::duration skipped_{};
};

inline std::string item_key(std::uint64_t index) {
  std::string digits = std::to_string(index);
  return "received:" + std::string(20 - digits.size(), '0') + digits;
}

}  // namespace kestrune_client::testing
