// The top panel: heading, status line, connection form and buttons, notice and summary row.

#include <imgui.h>

#include "kestrune_client_gui/connection_controls.h"
#include "kestrune_client_gui/panels.h"
#include "kestrune_client_gui/window_texts.h"
#include "text_field.h"
#include "widgets.h"

namespace kestrune_client_gui {
namespace {

using kestrune_client::GuiCommand;

constexpr Rgb kNoticeColour{255, 128, 128};
// The activity log's colour for errors, so that the header's error reads as the same kind.
constexpr Rgb kConnectionErrorColour{224, 108, 108};

void server_slot_row(GuiApp& app) {
  ImGui::AlignTextToFramePadding();
  label(kServerLabel);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(240.0f);
  text_field("##server", nullptr, app.server_edit, 0, app.notice);
  ImGui::SameLine();
  label(kSlotLabel);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(160.0f);
  text_field("##slot", nullptr, app.slot_edit, 0, app.notice);
}

// The buttons are always enabled: the worker decides what each one can do now.
void connect_buttons_row(GuiApp& app) {
  ImGui::AlignTextToFramePadding();
  label(kPasswordLabel);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(180.0f);
  text_field("##password", nullptr, app.password_edit, ImGuiInputTextFlags_Password, app.notice);
  ImGui::SameLine();
  if (ImGui::Button(kConnectButton.data())) {
    dispatch_action(app, build_connect_action(app.server_edit, app.slot_edit, app.password_edit));
  }
  ImGui::SameLine();
  if (ImGui::Button(kDisconnectButton.data()))
    dispatch_action(app, GuiCommand{GuiCommand::Disconnect{}});
  ImGui::SameLine();
  if (ImGui::Button(kReconnectButton.data())) {
    dispatch_action(app, GuiCommand{GuiCommand::Text{"reconnect"}});
  }
}

}  // namespace

void show_top_panel(GuiApp& app) {
  label(kWindowHeading, TextStyle::Heading);
  wrapped_label(status_line(app.snapshot));
  if (auto error = connection_error_line(app.snapshot)) {
    coloured_wrapped_label(*error, kConnectionErrorColour);
  }
  server_slot_row(app);
  connect_buttons_row(app);
  if (app.notice) coloured_wrapped_label(*app.notice, kNoticeColour);
  ImGui::Separator();
  wrapped_labels(connection_summary_labels(app.snapshot));
  if (app.snapshot.version) label(*app.snapshot.version, TextStyle::Small);
}

}  // namespace kestrune_client_gui
