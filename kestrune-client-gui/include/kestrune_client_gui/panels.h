#pragma once
// The window's four panels, drawn with Dear ImGui from the GuiApp. Each reads the held snapshot
// and the edit fields and sends what the user did through dispatch_action. Main thread, inside a
// frame, within the panel's own ImGui window.

#include "kestrune_client/activity_log.h"
#include "kestrune_client_gui/gui_app.h"

namespace kestrune_client_gui {

void show_top_panel(GuiApp& app);
void show_bottom_panel(GuiApp& app);
void show_session_panel(GuiApp& app);
void show_activity_log(const kestrune_client::ActivityLog& activity);
// Inside the session panel's "Parked / uncertain effects" section.
void parked_effects_section(GuiApp& app);

}  // namespace kestrune_client_gui
