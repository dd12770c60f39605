#pragma once
// Telling the server what the player achieved: every location the game reports and the server
// has not confirmed, and the goal while the game reports it. Keeps no memory: a location is sent
// again at every report until the server confirms it. The runner calls it at most once per
// progress interval, on its own thread.

#include "kestrune_client_core/game_adapter.h"
#include "kestrune_client_core/session_link.h"
#include "tide_link/result.h"

namespace kestrune_client_core {

// One LocationChecks with the new locations in ascending order (none when there are none or the
// observation's locations are a failure), then StatusUpdate 30 when the goal is reached. A failed
// send ends the report with its text; after a failed LocationChecks no status is sent.
tide_link::Status<> report_progress(SessionConnection& client, const GameObservation& observation);

}  // namespace kestrune_client_core
