#pragma once
// The single-line text field that every field of the window (Server, Slot, Password, Chat,
// Command) is drawn with. Main thread, inside a frame.

#include <imgui.h>

#include <optional>
#include <string>

namespace kestrune_client_gui {

// A field bound to `text`, with `hint` shown while it is empty (null: none). It never holds a
// character the toolkit would turn into U+FFFD (field_characters.h): one the window put in
// `text` itself, such as a Server or Slot seeded from a snapshot, is taken out before the field
// is drawn, and typed or pasted ones were left out by the hooks. Each time something was left
// out, `notice` becomes kCharactersLeftOutNotice. Returns what ImGui::InputTextWithHint returns.
bool text_field(const char* id, const char* hint, std::string& text, ImGuiInputTextFlags flags,
                std::optional<std::string>& notice);

}  // namespace kestrune_client_gui
