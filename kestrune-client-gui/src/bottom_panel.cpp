// The bottom panel: the Chat and Command fields, or the read-only note for an observer.

#include <imgui.h>

#include <string_view>

#include "kestrune_client_gui/panels.h"
#include "kestrune_client_gui/text_submission.h"
#include "kestrune_client_gui/window_texts.h"
#include "text_field.h"
#include "widgets.h"

namespace kestrune_client_gui {
namespace {

// Room left beside a field for its button.
constexpr float kButtonRoom = 70.0f;

// A label, a field that sends on Enter, and a button that sends on a click.
void text_row(GuiApp& app, std::string_view name, const char* field_id, std::string& field,
              std::string_view hint, std::string_view button, void (*submit)(GuiApp&)) {
  ImGui::PushID(field_id);
  ImGui::AlignTextToFramePadding();
  label(name);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - kButtonRoom);
  const bool entered =
      text_field("##field", hint.data(), field, ImGuiInputTextFlags_EnterReturnsTrue, app.notice);
  ImGui::SameLine();
  const bool clicked = ImGui::Button(button.data());
  if (entered || clicked) submit(app);
  ImGui::PopID();
}

}  // namespace

void show_bottom_panel(GuiApp& app) {
  if (app.snapshot.observer_only) {
    wrapped_label(kObserverChatNote, TextStyle::Small);
    return;
  }
  text_row(app, kChatLabel, "chat", app.chat_edit, "", kSendButton, submit_chat);
  text_row(app, kCommandLabel, "command", app.command_edit, kCommandPlaceholder, kRunButton,
           submit_command);
}

}  // namespace kestrune_client_gui
