/*
 * Turns the latest snapshot into texts for the top panel, and the connection form into a command.
 * The status line follows a fixed precedence: staleness first, then the link state, then delivery.
 * The connect action checks the fields before it builds anything, so bad input comes back as an
 * error text, which dispatch_action puts in the notice.
 */
#include "kestrune_client_gui/connection_controls.h"

#include <algorithm>
#include <optional>
#include <string>

#include "kestrune_client/unicode_whitespace.h"

namespace kestrune_client_gui {

using kestrune_client::ConnectionState;
using kestrune_client::DeliveryReadiness;
using kestrune_client::GuiCommand;
using kestrune_client::GuiSnapshot;

namespace {

std::string delivery_text(DeliveryReadiness delivery) {
  switch (delivery) {
    case DeliveryReadiness::NotArmed:
      return "Waiting for validated seed and save pairing.";
    case DeliveryReadiness::WaitingForGameplay:
    case DeliveryReadiness::InitializingInventory:
      return "Waiting for adapter readiness.";
    case DeliveryReadiness::Ready:
      return "Ready to deliver effects.";
    case DeliveryReadiness::CommandPending:
      return "An effect is in flight.";
    case DeliveryReadiness::Blocked:
      return "Delivery is blocked; review the activity log.";
    case DeliveryReadiness::Parked:
      return "Delivery continues; some effects need review.";
  }
  // Reached only by a value outside the named enumerators. The switch has no default label, so a
  // compiler can warn when a new one is not handled.
  return {};
}

}  // namespace

std::string status_line(const GuiSnapshot& snapshot) {
  if (snapshot.stale) return "Worker status is stale; delivery readiness is unknown.";
  switch (snapshot.ap) {
    case ConnectionState::Disconnected:
      return "Disconnected from Archipelago.";
    case ConnectionState::Connecting:
      return "Connecting to Archipelago…";
    case ConnectionState::Reconnecting:
      return "Reconnecting to Archipelago…";
    case ConnectionState::Authenticated:
      break;
  }
  // Only an authenticated link gets this far. A detail that is present but empty counts as absent,
  // so it cannot blank the status line.
  if (snapshot.delivery_detail && !snapshot.delivery_detail->empty()) {
    return *snapshot.delivery_detail;
  }
  return delivery_text(snapshot.delivery);
}

// An error still held in the snapshot is hidden once the link is authenticated.
std::optional<std::string> connection_error_line(const GuiSnapshot& snapshot) {
  if (snapshot.ap == ConnectionState::Authenticated || !snapshot.connection_error) {
    return std::nullopt;
  }
  return "Last connection error: " + *snapshot.connection_error;
}

bool is_valid_endpoint(std::string_view server) {
  std::string_view rest = kestrune_client::trim_unicode_whitespace(server);
  if (rest.empty()) return false;
  if (auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
    rest.remove_prefix(scheme_end + 3);
  }
  auto last_colon = rest.rfind(':');
  if (last_colon == std::string_view::npos) return true;
  std::string_view port = rest.substr(last_colon + 1);
  return !port.empty() &&
         std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

GuiAction build_connect_action(std::string_view server_edit, std::string_view slot_edit,
                               std::string_view password_edit) {
  if (!is_valid_endpoint(server_edit)) {
    return tide_link::Err(std::string("Enter a ws:// or wss:// server address with a host."));
  }
  std::string_view slot = kestrune_client::trim_unicode_whitespace(slot_edit);
  if (slot.empty()) return tide_link::Err(std::string("Enter a slot name."));
  GuiCommand::ConnectTo connect;
  connect.endpoint = std::string(kestrune_client::trim_unicode_whitespace(server_edit));
  connect.slot = std::string(slot);
  // The password is passed on untrimmed, since blanks can be part of it; an empty field leaves it
  // unset.
  if (!password_edit.empty()) connect.password = std::string(password_edit);
  return GuiCommand{std::move(connect)};
}

std::vector<std::string> connection_summary_labels(const GuiSnapshot& snapshot) {
  std::vector<std::string> labels;
  labels.push_back("Connection: " +
                   std::string(kestrune_client::connection_state_name(snapshot.ap)));
  labels.push_back("Seed: " + snapshot.seed.value_or("awaiting validation"));
  // An observer gets three labels instead of four: the read-only note stands in for the save and
  // adapter states.
  if (snapshot.observer_only) {
    labels.push_back("Read-only tracker · delivery handled by game integration");
    return labels;
  }
  labels.push_back("Save: " + snapshot.save_identity.value_or("unpaired"));
  labels.push_back(snapshot.gameplay_ready ? "Adapter: ready" : "Adapter: waiting");
  return labels;
}

}  // namespace kestrune_client_gui
