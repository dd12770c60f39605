#pragma once
// The two-step recovery of a parked delivery: select a row, accept the duplicate risk, confirm.
// Pure functions over the window's selection state and the held snapshot; main thread (they
// change the GuiApp).

#include <cstdint>
#include <optional>
#include <string>

#include "kestrune_client/gui_snapshot.h"
#include "kestrune_client_gui/gui_action.h"
#include "kestrune_client_gui/gui_app.h"

namespace kestrune_client_gui {

// RetryParked for the selected index while it is still parked, or the first refusal that
// applies (observer mode, nothing selected, risk not accepted, no longer parked).
GuiAction build_retry_action(std::optional<std::uint64_t> selected_parked, bool accept_risk,
                             const kestrune_client::GuiSnapshot& snapshot);

// The confirm button is enabled with a selection and the risk accepted.
bool retry_button_enabled(const GuiApp& app);

// A click on a row: it becomes the selection and the risk must be accepted again.
void select_parked_row(GuiApp& app, std::uint64_t index);

// The confirm click: dispatches build_retry_action; a queued retry clears selection and check box.
void confirm_retry(GuiApp& app);

// "#{index} {item_name}".
std::string parked_row_label(const kestrune_client::ParkedEffectRow& row);

}  // namespace kestrune_client_gui
