#pragma once
// The handshake of one connection: choose the scheme, open the socket, await RoomInfo, load the
// room's data packages from the cache or the server, send Connect and build the session from
// Connected. Ends with the session or the first error.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "tide_link/client/client_error.h"
#include "tide_link/client/connect_options.h"
#include "tide_link/client/connected_session.h"
#include "tide_link/client/handshake_watch.h"
#include "tide_link/connection/received_bytes.h"
#include "tide_link/interned_string.h"
#include "tide_link/result.h"

namespace tide_link {

// Runs on the client's io_context, advancing whenever it is polled. A url without "ws://" or
// "wss://" is tried as "wss://" and, only when that fails at the WebSocket level, once as
// "ws://"; when both fail the wss attempt's error is the result. Cache failures are logged and
// never end the handshake. What is received from the server, on either attempt, is counted in
// `received` when given, and the end of the WebSocket opening is marked in `progress` when
// given.
boost::asio::awaitable<Result<ConnectedSession, ClientError>> connect_task(
    std::string url, InternedString slot_name, std::optional<InternedString> game,
    ConnectOptions options, ReceivedBytesCounter received = nullptr,
    std::shared_ptr<HandshakeProgress> progress = nullptr);

}  // namespace tide_link
