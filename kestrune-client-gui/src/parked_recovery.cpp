/*
 * Guards the retry of a parked effect: the user picks a row, accepts the risk and confirms, with
 * the state between these steps held in GuiApp. The choice is checked against the current snapshot
 * at confirmation, because the parked rows can change between the pick and the click.
 */
#include "kestrune_client_gui/parked_recovery.h"

#include <algorithm>
#include <string>

namespace kestrune_client_gui {

using kestrune_client::GuiCommand;
using kestrune_client::ParkedEffectRow;

GuiAction build_retry_action(std::optional<std::uint64_t> selected_parked, bool accept_risk,
                             const kestrune_client::GuiSnapshot& snapshot) {
  if (snapshot.observer_only) {
    return tide_link::Err(std::string("This tracker does not deliver or recover items."));
  }
  if (!selected_parked) return tide_link::Err(std::string("Select an effect to recover."));
  if (!accept_risk)
    return tide_link::Err(std::string("Confirm the duplicate delivery risk first."));
  const bool still_parked =
      std::any_of(snapshot.blocked.begin(), snapshot.blocked.end(),
                  [&](const ParkedEffectRow& row) { return row.index == *selected_parked; });
  if (!still_parked) {
    return tide_link::Err(std::string("This effect is no longer available for recovery."));
  }
  return GuiCommand{GuiCommand::RetryParked{*selected_parked}};
}

bool retry_button_enabled(const GuiApp& app) {
  return app.selected_parked.has_value() && app.accept_risk;
}

void select_parked_row(GuiApp& app, std::uint64_t index) {
  app.selected_parked = index;
  // The acceptance belongs to one pick, so choosing a row, even the same one again, withdraws it.
  app.accept_risk = false;
}

void confirm_retry(GuiApp& app) {
  dispatch_action(app, build_retry_action(app.selected_parked, app.accept_risk, app.snapshot));
  // No notice means the command was sent; after a failure the selection stays for another try.
  if (!app.notice) {
    app.selected_parked.reset();
    app.accept_risk = false;
  }
}

std::string parked_row_label(const ParkedEffectRow& row) {
  return "#" + std::to_string(row.index) + " " + row.item_name;
}

}  // namespace kestrune_client_gui
