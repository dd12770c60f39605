/*
 * Runs the window application's state without drawing anything: the tests hold the worker's end of
 * the channel, publish snapshots into it and read back the commands the application queued.
 * Snapshots come in through refresh_snapshot, which is given the time, so staleness is tested
 * without waiting. Commands go out through dispatch_action, directly or from the text field
 * helpers, and a refusal shows up in the notice. Destroying the application is tested as well,
 * because that is what tells the worker to stop.
 */
#include "kestrune_client_gui/gui_app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestrune_client_gui/parked_recovery.h"
#include "kestrune_client_gui/text_submission.h"

namespace kestrune_client_gui {
namespace {

using kestrune_client::GuiCommand;
using kestrune_client::GuiSnapshot;
using kestrune_client::WorkerLink;
using namespace std::chrono_literals;

// The application's creation time in these tests; until a first snapshot is taken, staleness is
// measured from here.
const GuiClock::time_point kStart{std::chrono::hours(1)};

GuiCommand text(std::string text) { return GuiCommand{GuiCommand::Text{std::move(text)}}; }

// Empties the queue in order. Any receive error ends the loop, so a merely empty queue and a
// closed channel look the same; tests that care call recv_gui_command themselves.
std::vector<GuiCommand> drain(WorkerLink& link) {
  std::vector<GuiCommand> commands;
  while (auto command = kestrune_client::recv_gui_command(link)) commands.push_back(*command);
  return commands;
}

// A window application over a fresh link, created at kStart, and the worker's end.
struct Window {
  // The channel's two ends come as one pair, so this constructor delegates to one that can move
  // each end into its own member.
  Window() : Window(kestrune_client::create_gui_channel(kestrune_client::kGuiCommandCapacity)) {}
  explicit Window(std::pair<kestrune_client::GuiHandle, WorkerLink> ends)
      : link(std::move(ends.second)), app(std::move(ends.first), kStart) {}

  void publish(GuiSnapshot snapshot) {
    kestrune_client::publish_snapshot(link, std::move(snapshot));
  }

  // Declared before the application so that it is destroyed after it: the shutdown command sent on
  // destruction still finds the worker's end alive.
  WorkerLink link;
  GuiApp app;
};

GuiSnapshot snapshot_with(std::optional<std::string> server, std::optional<std::string> slot,
                          std::uint64_t revision) {
  GuiSnapshot snapshot;
  snapshot.server = std::move(server);
  snapshot.slot = std::move(slot);
  snapshot.revision = revision;
  return snapshot;
}

// Seeding happens once, with the first snapshot taken rather than the first refresh. A missing
// server becomes the local default and a missing slot stays empty. The second snapshot replaces
// the stored one, revision 2 and new server included, but must not overwrite what the user has
// typed.
TEST(GuiAppSnapshot, OnlyTheFirstSnapshotFillsServerAndSlot) {
  Window window;
  refresh_snapshot(window.app, kStart);
  EXPECT_EQ(window.app.server_edit, "");  // nothing taken yet
  EXPECT_FALSE(window.app.edits_seeded);

  window.publish(snapshot_with(std::nullopt, std::nullopt, 1));
  refresh_snapshot(window.app, kStart + 1s);
  EXPECT_EQ(window.app.server_edit, "ws://localhost:38281");
  EXPECT_EQ(window.app.slot_edit, "");
  EXPECT_EQ(window.app.snapshot.revision, 1u);

  window.app.slot_edit = "typed";
  window.publish(snapshot_with("ws://other:1", "Ann", 2));
  refresh_snapshot(window.app, kStart + 2s);
  EXPECT_EQ(window.app.server_edit, "ws://localhost:38281");
  EXPECT_EQ(window.app.slot_edit, "typed");
  EXPECT_EQ(window.app.snapshot.revision, 2u);
  EXPECT_EQ(window.app.snapshot.server, "ws://other:1");
}

TEST(GuiAppSnapshot, FirstSnapshotWithServerAndSlotFillsBoth) {
  Window window;
  window.publish(snapshot_with("wss://room.example:4000", "Ann", 1));
  refresh_snapshot(window.app, kStart);
  EXPECT_EQ(window.app.server_edit, "wss://room.example:4000");
  EXPECT_EQ(window.app.slot_edit, "Ann");
}

// The age counts from the refresh that took the last snapshot: taken at 10 s, it is still fresh at
// 13 s and stale one nanosecond later. Going stale changes the flag but leaves the contents in
// place.
TEST(GuiAppSnapshot, StaleOnlyAfterMoreThanThreeSecondsAndFreshAgainWithTheNextSnapshot) {
  Window window;
  refresh_snapshot(window.app, kStart + 3s);
  EXPECT_FALSE(window.app.snapshot.stale);  // exactly 3 s does not count
  refresh_snapshot(window.app, kStart + 3s + 1ns);
  EXPECT_TRUE(window.app.snapshot.stale);  // no snapshot ever came: the initial one goes stale

  window.publish(snapshot_with("ws://a:1", "Ann", 5));
  refresh_snapshot(window.app, kStart + 10s);
  EXPECT_FALSE(window.app.snapshot.stale);
  EXPECT_EQ(window.app.snapshot.revision, 5u);
  refresh_snapshot(window.app, kStart + 13s);
  EXPECT_FALSE(window.app.snapshot.stale);
  refresh_snapshot(window.app, kStart + 13s + 1ns);
  EXPECT_TRUE(window.app.snapshot.stale);
  EXPECT_EQ(window.app.snapshot.revision, 5u);  // the last contents stay shown
}

TEST(GuiAppDispatch, ErrorTextBecomesTheNoticeAndNothingIsSent) {
  Window window;
  dispatch_action(window.app, tide_link::Err(std::string("Enter a slot name.")));
  EXPECT_EQ(window.app.notice, "Enter a slot name.");
  EXPECT_TRUE(drain(window.link).empty());
}

// Nothing reads the link during the loop, so "say 0" to "say 31" fill the 32 places and the next
// command is refused.
TEST(GuiAppDispatch, AFullChannelLosesTheActionAndTheNextQueuedOneClearsTheNotice) {
  Window window;
  for (int i = 0; i < 32; ++i) {
    dispatch_action(window.app, text("say " + std::to_string(i)));
    ASSERT_FALSE(window.app.notice) << i;
  }
  dispatch_action(window.app, text("say 32"));
  EXPECT_EQ(window.app.notice, "Worker unavailable or busy; action was not queued. Try again.");

  std::vector<GuiCommand> received = drain(window.link);
  ASSERT_EQ(received.size(), 32u);
  // The refused "say 32" was dropped, not held back for later, so the last command received is
  // still "say 31".
  EXPECT_EQ(received.back(), text("say 31"));
  dispatch_action(window.app, text("say again"));
  EXPECT_FALSE(window.app.notice);
  EXPECT_EQ(drain(window.link), std::vector<GuiCommand>{text("say again")});
}

// The worker's end is moved into an inner block and destroyed there, before the dispatch. The user
// gets the same notice as for a full channel.
TEST(GuiAppDispatch, AGoneWorkerRefusesEveryAction) {
  auto ends = kestrune_client::create_gui_channel(kestrune_client::kGuiCommandCapacity);
  GuiApp app(std::move(ends.first), kStart);
  { WorkerLink gone = std::move(ends.second); }
  dispatch_action(app, GuiCommand{GuiCommand::Disconnect{}});
  EXPECT_EQ(app.notice, "Worker unavailable or busy; action was not queued. Try again.");
}

// A command queued before the channel closed can still be read, so the worker sees Shutdown first
// and only then Closed.
TEST(GuiAppClose, DroppingTheAppSendsShutdownThenClosesTheChannel) {
  auto [handle, link] = kestrune_client::create_gui_channel(kestrune_client::kGuiCommandCapacity);
  { GuiApp app(std::move(handle), kStart); }
  auto first = kestrune_client::recv_gui_command(link);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, GuiCommand{GuiCommand::Shutdown{}});
  auto next = kestrune_client::recv_gui_command(link);
  ASSERT_FALSE(next);
  EXPECT_EQ(next.error(), kestrune_client::GuiRecvError::Closed);
}

// The 32 queued commands leave no place for Shutdown. A worker must therefore treat Closed as the
// end too, not wait for the command alone.
TEST(GuiAppClose, WithAFullChannelShutdownIsLostButTheChannelStillCloses) {
  auto [handle, link] = kestrune_client::create_gui_channel(kestrune_client::kGuiCommandCapacity);
  {
    GuiApp app(std::move(handle), kStart);
    for (int i = 0; i < 32; ++i) dispatch_action(app, text("status"));
  }
  std::vector<GuiCommand> received = drain(link);
  EXPECT_EQ(received.size(), 32u);
  EXPECT_EQ(received.back(), text("status"));
  EXPECT_EQ(kestrune_client::recv_gui_command(link).error(), kestrune_client::GuiRecvError::Closed);
}

// Covers the three outcomes for a field: text refused by the check stays, queued text is removed
// and clears an earlier notice, and valid text that found the channel full stays. Neither refused
// text appears among the commands drained midway.
TEST(TextFields, ClearedOnlyWhenTheCommandWasQueued) {
  Window window;
  window.app.chat_edit = "   ";
  submit_chat(window.app);
  EXPECT_EQ(window.app.notice, "Enter a chat message.");
  EXPECT_EQ(window.app.chat_edit, "   ");

  window.app.chat_edit = " hi ";
  submit_chat(window.app);
  EXPECT_FALSE(window.app.notice);
  EXPECT_EQ(window.app.chat_edit, "");

  window.app.command_edit = "retry 3";
  submit_command(window.app);
  EXPECT_TRUE(window.app.notice);
  EXPECT_EQ(window.app.command_edit, "retry 3");
  window.app.command_edit = "retry 3 CONFIRM";
  submit_command(window.app);
  EXPECT_FALSE(window.app.notice);
  EXPECT_EQ(window.app.command_edit, "");
  EXPECT_EQ(drain(window.link), (std::vector<GuiCommand>{text("say hi"), text("retry 3 CONFIRM")}));

  // A message the worker could not take stays for another try.
  for (int i = 0; i < 32; ++i) dispatch_action(window.app, text("status"));
  window.app.chat_edit = "lost?";
  submit_chat(window.app);
  EXPECT_EQ(window.app.notice, "Worker unavailable or busy; action was not queued. Try again.");
  EXPECT_EQ(window.app.chat_edit, "lost?");
}

}  // namespace
}  // namespace kestrune_client_gui
