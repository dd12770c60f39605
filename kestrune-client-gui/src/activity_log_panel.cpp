// The central panel: the activity log, oldest first, following new lines while at the end.

#include <imgui.h>

#include "kestrune_client_gui/activity_view.h"
#include "kestrune_client_gui/panels.h"
#include "kestrune_client_gui/window_texts.h"
#include "widgets.h"

namespace kestrune_client_gui {

void show_activity_log(const kestrune_client::ActivityLog& activity) {
  label(kActivityLogHeading, TextStyle::Heading);
  ImGui::BeginChild("activity-log", ImVec2(0.0f, 0.0f));
  const bool at_end = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
  for (const auto& entry : activity) {
    ActivityLineLook look = activity_line_look(entry);
    // One wrapped item per entry, so that its further lines stay with it.
    coloured_wrapped_label(look.text, look.colour,
                           look.monospace ? TextStyle::Monospace : TextStyle::Body);
  }
  if (at_end) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();
}

}  // namespace kestrune_client_gui
