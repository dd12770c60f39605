#pragma once
// Small Dear ImGui helpers the panels share. Text from the snapshot is always drawn verbatim:
// never as a format string and never as a widget label, where "##" would hide part of it.
// Main thread, inside a frame.

#include <imgui.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrune_client_gui/activity_view.h"
#include "kestrune_client_gui/window_fonts.h"

namespace kestrune_client_gui {

enum class TextStyle { Body, Heading, Small, Monospace };

ImVec4 to_imgui_colour(Rgb colour);

// One line of text in the style and, when given, the colour.
void label(std::string_view text, TextStyle style = TextStyle::Body);
void coloured_label(std::string_view text, Rgb colour, TextStyle style = TextStyle::Body);
// The same, wrapped at the panel's right edge: one item however many lines it takes.
void wrapped_label(std::string_view text, TextStyle style = TextStyle::Body);
void coloured_wrapped_label(std::string_view text, Rgb colour, TextStyle style = TextStyle::Body);

// Labels side by side, starting a new line whenever the next one does not fit.
void wrapped_labels(const std::vector<std::string>& labels);

// A selectable line showing `text`; true when clicked. Needs a unique ImGui ID scope per row.
bool selectable_text(std::string_view text, bool selected);

// A collapsing section titled `title` and identified by `id` (or by the title itself) under the
// current ID scope; returns whether it is open. The default only counts the first time the
// section is shown. The title is drawn whole, "##" included.
bool collapsing_section(const void* id, std::string_view title, bool default_open);
bool collapsing_section(std::string_view title, bool default_open);

// A child scroll area with its own ID, as tall as its contents were on the last frame but at
// most `max_height`.
void bounded_scroll_area(const char* id, float max_height, const std::function<void()>& contents);

// Underlined link text; a click opens `url` in the web browser.
void hyperlink(std::string_view text, const std::string& url);

}  // namespace kestrune_client_gui
