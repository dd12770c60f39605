#pragma once
// A session runner over the real session client, connected to a scripted room on the local test
// server, with the test game and a journal in a temporary directory. The runner's clock is
// `now`, moved by the test; waits for the network are bounded by a real-time deadline.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "archipelago_scripted_room/scripted_room.h"
#include "archipelago_test_server/test_server.h"
#include "fault_env/temp_dir.h"
#include "kestrune_client_core/archipelago_session.h"
#include "kestrune_client_core/host_store.h"
#include "kestrune_client_core/session_runner.h"
#include "test_game_adapter/test_game_adapter.h"

namespace kestrune_client_core::testing {

using StepResult = tide_link::Result<RunnerStatus>;

inline bool is_pause(const StepResult& result, std::string_view text) {
  return !result.ok() && result.error() == text;
}
inline bool is_connected(const StepResult& result) { return result.ok() && result->connected; }
// A connected step whose item history is complete: a full delivery run.
inline bool is_delivering(const StepResult& result) {
  return is_connected(result) && !result->diagnostic;
}

class LiveRunner {
 public:
  static constexpr std::chrono::seconds kNetworkDeadline{30};

  explicit LiveRunner(
      archipelago_scripted_room::RoomScript script,
      std::unique_ptr<test_support::TempDir> directory = std::make_unique<test_support::TempDir>())
      : dir(std::move(directory)), room(server, std::move(script)) {}

  RunnerConfig config() const {
    using namespace std::chrono_literals;
    return RunnerConfig{server.url(), "Player1", "Zolvin 2", std::nullopt, true, 2s, 100ms};
  }

  SessionRunner& runner() {
    if (!runner_) runner_.emplace(config(), connector, now);
    return *runner_;
  }

  // One step, after moving the clock on by `tick`.
  StepResult step(std::chrono::nanoseconds tick = {}) {
    now += tick;
    return runner().step(now, game, store);
  }

  // Steps (moving the clock on by `tick` before each) until `done` holds for a step's result;
  // fails the test when the deadline passes first. Returns the last result.
  StepResult step_until(const std::function<bool(const StepResult&)>& done,
                        std::chrono::nanoseconds tick = {}) {
    const auto deadline = std::chrono::steady_clock::now() + kNetworkDeadline;
    for (;;) {
      StepResult result = step(tick);
      if (done(result)) return result;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "no such step before the deadline; last: "
                      << (result.ok() ? result->diagnostic.value_or("(no diagnostic)")
                                      : "pause " + result.error());
        return result;
      }
      std::this_thread::yield();
    }
  }

  // step_until for when only the condition matters.
  void run_until(const std::function<bool(const StepResult&)>& done,
                 std::chrono::nanoseconds tick = {}) {
    (void)step_until(done, tick);
  }

  // Steps at the same instant until the room has the text of a Say: everything the runner sent
  // before has then reached the room.
  void catch_up_with_room(const std::string& marker) {
    ASSERT_TRUE(runner().say(marker).ok());
    run_until([&](const StepResult&) {
      auto said = room.said();
      return std::find(said.begin(), said.end(), marker) != said.end();
    });
  }

  ArchipelagoConnection& connection() {
    return dynamic_cast<ArchipelagoConnection&>(runner().client());
  }

  std::unique_ptr<test_support::TempDir> dir;  // the journal and the data-package cache
  archipelago_test_server::TestServer server;
  archipelago_scripted_room::ScriptedRoom room;
  HostStore store{*dir / "journal.json"};
  test_support::TestGameAdapter game;
  ArchipelagoConnector connector{*dir / "cache"};
  Instant now = Instant{} + std::chrono::hours(1);

 private:
  std::optional<SessionRunner> runner_;
};

}  // namespace kestrune_client_core::testing
