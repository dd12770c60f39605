/*
 * Names delivery states, renders them for debugging, and maps the outcome of examining a record to
 * the state it takes next.
 */
#include "kestrune_client_core/delivery_state.h"

#include "tide_link/json/found_text.h"

namespace kestrune_client_core {

std::string_view state_kind_name(DeliveryState::Kind kind) {
  switch (kind) {
    case DeliveryState::Kind::Pending:
      return "Pending";
    case DeliveryState::Kind::Completed:
      return "Completed";
    case DeliveryState::Kind::Rejected:
      return "Rejected";
    case DeliveryState::Kind::Uncertain:
      return "Uncertain";
  }
  // Reached only if `kind` holds none of the listed values.
  return "Pending";
}

std::string debug_text(const DeliveryState& state) {
  std::string out(state_kind_name(state.kind()));
  if (state.is_parked()) {
    out += '(';
    tide_link::write_found_string(out, state.reason());
    out += ')';
  }
  return out;
}

// NotReady leads back to pending, so a later delivery run examines the record again, and its text
// is dropped. Rejected and Uncertain keep their text as the state's reason.
DeliveryState state_after(const EffectOutcome& outcome) {
  switch (outcome.kind()) {
    case EffectOutcome::Kind::Applied:
    case EffectOutcome::Kind::AlreadySatisfied:
      return DeliveryState::completed();
    case EffectOutcome::Kind::NotReady:
      return DeliveryState::pending();
    case EffectOutcome::Kind::Rejected:
      return DeliveryState::rejected(outcome.text());
    case EffectOutcome::Kind::Uncertain:
      return DeliveryState::uncertain(outcome.text());
  }
  return DeliveryState::pending();
}

}  // namespace kestrune_client_core
