#pragma once
// How an activity-log line looks (glyph, colour, style) and what the chat and command fields
// send. Pure functions; any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "kestrune_client/activity_entry.h"
#include "kestrune_client_gui/gui_action.h"

namespace kestrune_client_gui {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct ActivityLineLook {
  std::string text;  // the kind's glyph, a blank, the entry's text
  Rgb colour;        // fully opaque
  bool monospace = false;
  friend bool operator==(const ActivityLineLook&, const ActivityLineLook&) = default;
};

ActivityLineLook activity_line_look(const kestrune_client::ActivityEntry& entry);

// Text "say " and the trimmed message, or "Enter a chat message." for a blank field.
GuiAction build_chat_action(std::string_view chat_edit);

// Text with the trimmed command as typed. Refuses a blank field, and a "retry" (leading "!"
// ignored) whose last word is not "CONFIRM", since a retried effect may already have happened.
GuiAction build_command_action(std::string_view command_edit);

}  // namespace kestrune_client_gui
