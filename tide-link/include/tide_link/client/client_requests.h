#pragma once
// The requests the owner makes of a connected session beyond sending a packet.
//
// Owner's thread, like the session itself.

#include <cstdint>
#include <vector>

#include "tide_link/client/client_error.h"
#include "tide_link/client/connected_session.h"
#include "tide_link/result.h"
#include "tide_link/util/reply_slot.h"

namespace tide_link {

// Reports `ids` as checked with one LocationChecks, in the caller's order, duplicates kept.
// Every id must be a location of the own game (any id for a game without a data package), else
// Usage UnknownLocation names the first one and nothing is sent. After the send each id counts
// as checked locally, earning location_check_points once per location that was unchecked; the
// server-confirmed set changes only when the server's RoomUpdate says so. A failed send is
// returned as it is and changes nothing. An empty list sends nothing and succeeds.
Status<ClientError> mark_locations_checked(ConnectedSession& session,
                                           const std::vector<std::int64_t>& ids);

// Sends an empty Get and returns the slot its Retrieved will complete; Retrieved packets
// complete waiting slots oldest first. A failed send completes the slot at once with the error;
// a session dropped first closes it without a value. Never fails itself.
ReplyReceiver<ReadReply> request_barrier(ConnectedSession& session);

}  // namespace tide_link
