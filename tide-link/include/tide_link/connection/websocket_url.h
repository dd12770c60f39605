#pragma once
// The URL rules of Archipelago WebSocket connections: "ws://host[:port][/path]" or "wss://...".

#include <cstdint>
#include <string>
#include <string_view>

#include "tide_link/connection/websocket_error.h"
#include "tide_link/result.h"

namespace tide_link {

// The port of a URL that names none (an empty port included).
inline constexpr std::uint16_t kDefaultArchipelagoPort = 38281;

struct WebSocketUrl {
  std::string scheme;  // as written; checked only after the TCP connection (see open_socket)
  std::string host;    // name or address for resolution and certificate checks; IPv6 unbracketed
  bool host_is_ip_literal = false;
  std::uint16_t port = kDefaultArchipelagoPort;
  std::string host_header;  // host as written, with ":port" when the URL names one
  std::string target;       // path and query of the upgrade request; "/" when empty

  friend bool operator==(const WebSocketUrl&, const WebSocketUrl&) = default;
};

// Fails with a URL error when `url` does not parse as an absolute URL, has no host, or names a
// port outside 0 to 65535.
Result<WebSocketUrl, WebSocketError> parse_websocket_url(std::string_view url);

}  // namespace tide_link
