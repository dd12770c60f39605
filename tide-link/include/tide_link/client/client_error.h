#pragma once
// The session client's error: every failure of a connection, its handshake and its requests.
// Each variant shows a fixed text (to_string) that reaches the user unchanged.

#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "tide_link/client/connection_refused_reason.h"
#include "tide_link/client/protocol_error.h"
#include "tide_link/client/usage_error.h"
#include "tide_link/connection/io_error.h"
#include "tide_link/connection/websocket_error.h"

namespace tide_link {

struct ClientError {
  struct WebSocket {
    WebSocketError error;
    friend bool operator==(const WebSocket&, const WebSocket&) = default;
  };
  struct Io {
    IoError error;
    friend bool operator==(const Io&, const Io&) = default;
  };
  // The server refused Connect; reasons in the server's order.
  struct Refused {
    std::vector<ConnectionRefusedReason> reasons;
    friend bool operator==(const Refused&, const Refused&) = default;
  };
  struct Usage {
    UsageError error;
    friend bool operator==(const Usage&, const Usage&) = default;
  };
  // The JSON writer failed on a client message.
  struct Serialize {
    std::string error;
    friend bool operator==(const Serialize&, const Serialize&) = default;
  };
  // The server answered InvalidPacket; holds its text.
  struct InvalidPacket {
    std::string text;
    friend bool operator==(const InvalidPacket&, const InvalidPacket&) = default;
  };
  struct Protocol {
    ProtocolError error;
    friend bool operator==(const Protocol&, const Protocol&) = default;
  };
  // The owner ended the connection.
  struct Ended {
    friend bool operator==(const Ended&, const Ended&) = default;
  };
  // Stands in an event for an error that the client handle keeps in full.
  struct Elsewhere {
    friend bool operator==(const Elsewhere&, const Elsewhere&) = default;
  };

  using Variant = std::variant<WebSocket, Io, Refused, Usage, Serialize, InvalidPacket, Protocol,
                               Ended, Elsewhere>;
  Variant value;

  friend bool operator==(const ClientError&, const ClientError&) = default;
};

// The text shown to the user for `error`.
std::string to_string(const ClientError& error);

// Whether an error event ends the connection: all kinds but Protocol and InvalidPacket, which are
// reported while the connection goes on.
bool ends_connection(const ClientError& error);

// Prints to_string(error); lets test frameworks show the error.
std::ostream& operator<<(std::ostream& out, const ClientError& error);

}  // namespace tide_link
