/*
 * Gives the reason why a game is not ready, and a debug form of its readiness.
 */
#include "kestrune_client_core/game_adapter.h"
#include "tide_link/json/found_text.h"

namespace kestrune_client_core {

const std::string& GameReadiness::reason() const {
  // Static, so that a reference can be returned for a ready game too.
  static const std::string kNone;
  return not_ready_reason_ ? *not_ready_reason_ : kNone;
}

std::string debug_text(const GameReadiness& readiness) {
  if (readiness.is_ready()) return "Ready";
  std::string out = "NotReady(";
  tide_link::write_found_string(out, readiness.reason());
  out += ')';
  return out;
}

}  // namespace kestrune_client_core
