#pragma once
// A fixture for tests that drive a handle's clock: a scripted room on the local test server, a
// cache folder, and handles whose clock reads the fixture's `now_`.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "archipelago_scripted_room/scripted_room.h"
#include "archipelago_test_server/test_server.h"
#include "fault_env/temp_dir.h"
#include "tide_link/client/archipelago_client.h"

namespace tide_link::test {

class ClockedRoom : public ::testing::Test {
 protected:
  explicit ClockedRoom(archipelago_scripted_room::RoomScript script) {
    room_.emplace(server_, std::move(script));
  }

  // A handle to the room as slot "Player1" of "Zolvin 2", on the fixture's clock; not polled.
  ArchipelagoClient connect_on_clock() {
    ConnectOptions options;
    options.cache_dir = cache_.path();
    return connect_client(server_.url("ws"), "Player1", "Zolvin 2", options,
                          [this] { return now_; });
  }

  std::chrono::steady_clock::time_point now_{};
  test_support::TempDir cache_;
  archipelago_test_server::TestServer server_;
  std::optional<archipelago_scripted_room::ScriptedRoom> room_;
};

}  // namespace tide_link::test
