#include "text_field.h"

#include <imgui_stdlib.h>

#include "field_characters.h"

namespace kestrune_client_gui {

bool text_field(const char* id, const char* hint, std::string& text, ImGuiInputTextFlags flags,
                std::optional<std::string>& notice) {
  bool left_out = leave_out_characters_fields_cannot_hold(text);
  const bool result = ImGui::InputTextWithHint(id, hint, &text, flags);
  // A refusal of the hooks is told by whichever field is drawn next; they all share the notice.
  if (FieldInputHooks* hooks = current_field_input_hooks()) left_out |= hooks->take_left_out();
  if (left_out) notice = kCharactersLeftOutNotice;
  return result;
}

}  // namespace kestrune_client_gui
