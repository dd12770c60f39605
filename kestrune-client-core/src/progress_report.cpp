/*
 * Sends the server the observed checked locations that it has not confirmed, then the goal status
 * if the goal is reached. Nothing is remembered between calls, so unconfirmed locations and a
 * reached goal are sent again each time.
 */
#include "kestrune_client_core/progress_report.h"

#include <vector>

namespace kestrune_client_core {

tide_link::Status<> report_progress(SessionConnection& client, const GameObservation& observation) {
  if (observation.checked_locations) {
    const LocationSet confirmed = client.server_checked_locations();
    std::vector<std::int64_t> unconfirmed;
    for (std::int64_t id : *observation.checked_locations) {
      if (!confirmed.contains(id)) unconfirmed.push_back(id);
    }
    if (!unconfirmed.empty()) {
      auto sent = client.mark_locations_checked(unconfirmed);
      if (!sent) return sent;
    }
  }
  if (observation.goal && *observation.goal) {
    auto sent = client.send_status(tide_link::ClientStatus::Goal);
    if (!sent) return sent;
  }
  return tide_link::ok_status();
}

}  // namespace kestrune_client_core
