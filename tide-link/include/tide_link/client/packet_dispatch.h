#pragma once
// Turns what the socket received while connected into session changes and client events.
//
// Owner's thread; never blocks. The only packet dispatch sends is Sync, when a ReceivedItems
// batch starts past the end of the history.

#include <deque>
#include <optional>
#include <vector>

#include "tide_link/client/client_event.h"
#include "tide_link/client/connected_session.h"
#include "tide_link/connection/socket.h"

namespace tide_link {

// Applies one received entry to the session and gives its event, if any. Every failure is an
// Error event; a failed dispatch leaves the session as it was (except that a batch at index 0
// has cleared the history).
std::optional<ClientEvent> dispatch_server_message(ConnectedSession& session, SocketEntry entry);

// Dispatches every entry in order and keeps every event produced.
std::vector<ClientEvent> dispatch_queued_messages(ConnectedSession& session,
                                                  std::deque<SocketEntry> entries);

}  // namespace tide_link
