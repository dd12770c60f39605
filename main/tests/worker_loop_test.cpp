// Window mode without a window: a stand-in for the window sends commands through the handle and
// reads the published snapshots, as the real one does once per frame.

#include "kestrune_client/worker_loop.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/live_worker.h"

namespace kestrune_client {
namespace {

using testing::LiveWorker;

// Takes snapshots until one satisfies `done`; false when the deadline passes first.
bool await_snapshot(GuiHandle& handle, const std::function<bool(const GuiSnapshot&)>& done) {
  const auto deadline = std::chrono::steady_clock::now() + testing::kNetworkDeadline;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto snapshot = take_latest_snapshot(handle); snapshot && done(*snapshot)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Sends `command` until the worker's end is found closed; false when the deadline passes first.
bool await_worker_gone(GuiHandle& handle, const GuiCommand& command) {
  const auto deadline = std::chrono::steady_clock::now() + testing::kNetworkDeadline;
  while (std::chrono::steady_clock::now() < deadline) {
    auto sent = send_gui_command(handle, command);
    if (!sent.ok() && sent.error().reason == GuiSendError::Reason::Closed) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(WorkerLoopTest, ShowsARefusalUntilTheNextCommandAndEndsWithTheWindow) {
  LiveWorker live;
  bool refusal_shown = false;
  bool refusal_cleared = false;
  auto result =
      run_gui_mode(std::move(*live.worker), [&](std::string_view title, GuiHandle handle) {
        EXPECT_EQ(title, "Kestrune \u00b7 Zolvin 2 Vantle");
        EXPECT_TRUE(send_gui_command(handle, GuiCommand{GuiCommand::Text{"tracker-hint"}}).ok());
        refusal_shown = await_snapshot(handle, [](const GuiSnapshot& s) {
          return s.delivery_detail ==
                 "Action refused: Unsupported command; use the connection and recovery controls.";
        });
        EXPECT_TRUE(send_gui_command(handle, GuiCommand{GuiCommand::Disconnect{}}).ok());
        refusal_cleared = await_snapshot(handle, [](const GuiSnapshot& s) {
          return s.ap == ConnectionState::Disconnected && !s.delivery_detail &&
                 testing::count_text(s, "Action accepted.") == 1;
        });
        // No Shutdown: releasing the handle alone ends the worker.
        return tide_link::Status<>(tide_link::Err("no display"));
      });
  live.worker.reset();
  EXPECT_TRUE(refusal_shown);
  EXPECT_TRUE(refusal_cleared);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "no display");
}

TEST(WorkerLoopTest, ShutdownEndsTheWorkerAndTheWindowsResultStands) {
  LiveWorker live;
  auto result = run_gui_mode(std::move(*live.worker), [](std::string_view, GuiHandle handle) {
    EXPECT_TRUE(await_snapshot(handle, [](const GuiSnapshot& s) { return s.revision >= 1; }));
    EXPECT_TRUE(send_gui_command(handle, GuiCommand{GuiCommand::Shutdown{}}).ok());
    // The worker's end goes away once it has stopped.
    EXPECT_TRUE(await_worker_gone(handle, GuiCommand{GuiCommand::Disconnect{}}))
        << "the worker did not stop";
    return tide_link::ok_status();
  });
  live.worker.reset();
  EXPECT_TRUE(result.ok());
}

TEST(WorkerLoopTest, AWorkerThatStopsByAnExceptionIsReportedAfterTheWindowCloses) {
  auto script = archipelago_scripted_room::one_player_room();
  script.slots[0].items = {{77, 5, 1, 0}};
  LiveWorker live(script);
  live.game->set_before_deliver(
      [](const auto&, const auto&) { throw std::runtime_error("adapter fault"); });
  auto result = run_gui_mode(std::move(*live.worker), [](std::string_view, GuiHandle handle) {
    // The window stays open after the worker has gone; commands no longer reach it.
    EXPECT_TRUE(await_worker_gone(handle, GuiCommand{GuiCommand::Text{"tracker-hint"}}))
        << "the worker did not stop";
    return tide_link::ok_status();
  });
  live.worker.reset();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Client worker panicked");
}

}  // namespace
}  // namespace kestrune_client
