#pragma once
// The window's fonts: the toolkit's own font as body text, as headings and as small text.

#include <imgui.h>

namespace kestrune_client_gui {

// Adds the body, heading and small fonts to the atlas, in that order; the panels find them by
// that position. Call once per ImGui context, before its first frame. Main thread.
void load_window_fonts(ImGuiIO& io);

}  // namespace kestrune_client_gui
