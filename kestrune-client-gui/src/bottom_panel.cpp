// The bottom panel: the Chat and Command fields, or the read-only note for an observer.

#include <imgui.h>
#include <imgui_stdlib.h>

#include "kestrune_client_gui/panels.h"
#include "kestrune_client_gui/text_submission.h"
#include "widgets.h"

namespace kestrune_client_gui {
namespace {

// Room left beside a field for its button.
constexpr float kButtonRoom = 70.0f;

// A label, a field that sends on Enter, and a button that sends on a click.
void text_row(GuiApp& app, const char* name, const char* field_id, std::string& field,
              const char* hint, const char* button, void (*submit)(GuiApp&)) {
  ImGui::PushID(field_id);
  label(name);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - kButtonRoom);
  const bool entered =
      ImGui::InputTextWithHint("##field", hint, &field, ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::SameLine();
  const bool clicked = ImGui::Button(button);
  if (entered || clicked) submit(app);
  ImGui::PopID();
}

}  // namespace

void show_bottom_panel(GuiApp& app) {
  if (app.snapshot.observer_only) {
    label("Use the game's existing client for chat and commands.", TextStyle::Small);
    return;
  }
  text_row(app, "Chat", "chat", app.chat_edit, "", "Send", submit_chat);
  text_row(app, "Command", "command", app.command_edit,
           "status / blocked / native recovery command", "Run", submit_command);
}

}  // namespace kestrune_client_gui
