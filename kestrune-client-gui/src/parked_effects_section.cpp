// The recovery section for parked deliveries: the rows to choose from, the risk check box and
// the confirm button.

#include <imgui.h>

#include "kestrune_client_gui/panels.h"
#include "kestrune_client_gui/parked_recovery.h"
#include "kestrune_client_gui/window_texts.h"
#include "widgets.h"

namespace kestrune_client_gui {
namespace {

void parked_effect_rows(GuiApp& app) {
  if (app.snapshot.blocked.empty()) {
    label(kNoParkedEffects);
    return;
  }
  // Read the rows first and apply a click after, so the loop never sees a changed selection.
  std::optional<std::uint64_t> clicked;
  for (std::size_t i = 0; i < app.snapshot.blocked.size(); ++i) {
    const auto& row = app.snapshot.blocked[i];
    ImGui::PushID(static_cast<int>(i));
    if (selectable_text(parked_row_label(row), app.selected_parked == row.index)) {
      clicked = row.index;
    }
    wrapped_label(row.reason, TextStyle::Small);
    ImGui::PopID();
  }
  if (clicked) select_parked_row(app, *clicked);
}

}  // namespace

void parked_effects_section(GuiApp& app) {
  wrapped_label(kParkedWarning, TextStyle::Small);
  bounded_scroll_area("parked-effects", 180.0f, [&] { parked_effect_rows(app); });
  ImGui::Checkbox(kAcceptRiskCheckBox.data(), &app.accept_risk);
  ImGui::BeginDisabled(!retry_button_enabled(app));
  if (ImGui::Button(kConfirmRetryButton.data())) confirm_retry(app);
  ImGui::EndDisabled();
}

}  // namespace kestrune_client_gui
