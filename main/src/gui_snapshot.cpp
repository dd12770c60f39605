/*
 * Turns the three status enums of a snapshot into fixed strings, and folds a new view into the
 * snapshot held by the caller. The names are views of string literals, so they stay valid for the
 * whole run.
 */
#include "kestrune_client/gui_snapshot.h"

#include <limits>
#include <utility>

namespace kestrune_client {

std::string_view process_state_name(ProcessState state) {
  switch (state) {
    case ProcessState::Waiting:
      return "Waiting";
    case ProcessState::Attaching:
      return "Attaching";
    case ProcessState::Attached:
      return "Attached";
    case ProcessState::Lost:
      return "Lost";
  }
  // Reached only when the value matches no enumerator, for example after a cast from an integer.
  return "Waiting";
}

std::string_view connection_state_name(ConnectionState state) {
  switch (state) {
    case ConnectionState::Disconnected:
      return "Disconnected";
    case ConnectionState::Connecting:
      return "Connecting";
    case ConnectionState::Authenticated:
      return "Authenticated";
    case ConnectionState::Reconnecting:
      return "Reconnecting";
  }
  return "Disconnected";
}

std::string_view delivery_readiness_name(DeliveryReadiness readiness) {
  switch (readiness) {
    case DeliveryReadiness::NotArmed:
      return "NotArmed";
    case DeliveryReadiness::WaitingForGameplay:
      return "WaitingForGameplay";
    case DeliveryReadiness::InitializingInventory:
      return "InitializingInventory";
    case DeliveryReadiness::Ready:
      return "Ready";
    case DeliveryReadiness::CommandPending:
      return "CommandPending";
    case DeliveryReadiness::Blocked:
      return "Blocked";
    case DeliveryReadiness::Parked:
      return "Parked";
  }
  return "NotArmed";
}

GuiSnapshot apply_view_update(GuiSnapshot& snapshot, ViewUpdate update) {
  // The counter stops at its maximum instead of wrapping to 0, so a later revision is never
  // smaller than an earlier one.
  if (snapshot.revision != std::numeric_limits<std::uint64_t>::max()) ++snapshot.revision;
  // Only the ViewUpdate part is replaced; members that GuiSnapshot declares itself are left alone.
  static_cast<ViewUpdate&>(snapshot) = std::move(update);
  snapshot.stale = false;
  // The caller's snapshot is updated in place, and the result is a separate copy of it.
  return snapshot;
}

}  // namespace kestrune_client
