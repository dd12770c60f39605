/*
 * Keeps the window's copy of the worker's state fresh and sends user actions back over the same
 * handle. The notice doubles as the result of a dispatch: set on failure, cleared on success, and
 * tested by callers afterwards.
 */
#include "kestrune_client_gui/gui_app.h"

#include <utility>

namespace kestrune_client_gui {

using kestrune_client::GuiCommand;

GuiApp::GuiApp(kestrune_client::GuiHandle link, GuiClock::time_point now)
    : handle(std::move(link)), last_snapshot_at(now) {}

GuiApp::~GuiApp() {
  // A full or closed channel refuses; the handle closing right after ends the worker anyway.
  (void)kestrune_client::send_gui_command(handle, GuiCommand{GuiCommand::Shutdown{}});
}

void refresh_snapshot(GuiApp& app, GuiClock::time_point now) {
  if (auto taken = kestrune_client::take_latest_snapshot(app.handle)) {
    // Only the first snapshot fills the fields, so later ones do not overwrite the user's typing.
    if (!app.edits_seeded) {
      app.server_edit = taken->server.value_or(kDefaultServer);
      app.slot_edit = taken->slot.value_or("");
    }
    app.snapshot = std::move(*taken);
    app.edits_seeded = true;
    app.last_snapshot_at = now;
  }
  // The flag lasts until the next snapshot replaces the whole copy.
  if (now - app.last_snapshot_at > kSnapshotStaleAfter) app.snapshot.stale = true;
}

void dispatch_action(GuiApp& app, GuiAction action) {
  if (!action) {
    app.notice = std::move(action).error();
    return;
  }
  if (kestrune_client::send_gui_command(app.handle, std::move(action).value())) {
    app.notice.reset();
  } else {
    app.notice = kWorkerUnavailableNotice;
  }
}

}  // namespace kestrune_client_gui
