#pragma once
// The window's application object: the edit fields, the recovery selection, the window's own
// notice and the held status snapshot, which is all the panels read. It owns the window's end of
// the worker link; destroying it tries once to send Shutdown and then closes that end.
//
// Main thread only (the thread that runs the window's event loop).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "kestrune_client/gui_snapshot.h"
#include "kestrune_client/worker_link.h"
#include "kestrune_client_gui/gui_action.h"

namespace kestrune_client_gui {

using GuiClock = std::chrono::steady_clock;

// A held snapshot older than this (strictly) is shown as stale.
inline constexpr std::chrono::seconds kSnapshotStaleAfter{3};

// The Server field's text when the first snapshot names no server.
inline constexpr const char* kDefaultServer = "ws://localhost:38281";

// Shown when the worker's channel is full or gone.
inline constexpr const char* kWorkerUnavailableNotice =
    "Worker unavailable or busy; action was not queued. Try again.";

struct GuiApp {
  // The initial state: empty fields, no selection or notice, the initial snapshot, taken "now".
  explicit GuiApp(kestrune_client::GuiHandle link, GuiClock::time_point now = GuiClock::now());
  // Tries once, without waiting, to send Shutdown; a refusal is ignored. The handle then closes.
  ~GuiApp();
  GuiApp(const GuiApp&) = delete;
  GuiApp& operator=(const GuiApp&) = delete;

  // One frame: refresh_snapshot, then the top, bottom, right side and central panels. Required:
  // a Dear ImGui frame is in progress (between NewFrame and Render) with the window's fonts.
  void update(GuiClock::time_point now);

  std::optional<std::uint64_t> selected_parked;  // received-item index chosen for recovery
  std::string server_edit;
  std::string slot_edit;
  std::string password_edit;  // masked; the window never fills or clears it
  std::string chat_edit;
  std::string command_edit;
  std::optional<std::string> notice;  // the last refusal or sending failure, shown in red
  bool accept_risk = false;           // "I accept the duplicate delivery risk"
  kestrune_client::GuiSnapshot snapshot;
  kestrune_client::GuiHandle handle;
  GuiClock::time_point last_snapshot_at;  // when the held snapshot was taken from the slot
  bool edits_seeded = false;              // Server and Slot were filled from a snapshot
};

// The per-frame snapshot rule: takes the newest published snapshot, if any, and holds it (the
// first one ever also fills the Server and Slot fields); then marks the held snapshot stale when
// more than kSnapshotStaleAfter passed since the last one was taken.
void refresh_snapshot(GuiApp& app, GuiClock::time_point now);

// The one sending path. An error text becomes the notice and nothing is sent. A command is sent
// without waiting: queued clears the notice; refused (channel full or worker gone) sets
// kWorkerUnavailableNotice and drops the command. Callers read `notice` right after: absent means
// queued.
void dispatch_action(GuiApp& app, GuiAction action);

}  // namespace kestrune_client_gui
