#pragma once
// The session client's connection to an Archipelago server: a WebSocket link whose text frames
// are decoded into server packets, and client packets sent as one-element JSON arrays.
//
// Threads: as WebSocketLink (the owner's thread, polling the client's io_context, which must
// outlive the socket). Dropping the socket closes the TCP connection without a closing handshake.

#include <boost/asio/awaitable.hpp>
#include <deque>
#include <memory>
#include <string>
#include <variant>

#include "tide_link/client/client_error.h"
#include "tide_link/connection/tcp_connect.h"
#include "tide_link/connection/tls_client_config.h"
#include "tide_link/connection/websocket_link.h"
#include "tide_link/protocol/client_message.h"
#include "tide_link/protocol/server_message.h"
#include "tide_link/result.h"

namespace tide_link {

// One decoded entry: a packet, or the error a frame or the connection produced. A WebSocket
// error is always the connection's last entry.
using SocketEntry = std::variant<ServerMessage, ClientError>;

class Socket {
 public:
  explicit Socket(WebSocketLink link);

  // Reads what the connection holds without waiting (at most a poll's read budget) and appends
  // the decoded entries to incoming(): every packet of a text frame in order, a frame that does
  // not decode as Protocol Deserialize, a binary frame as Protocol BinaryMessage, a close frame
  // or read failure as WebSocket. Called from the owner's thread outside the io_context's
  // handlers it also runs the io_context's ready handlers (see WebSocketLink::pump).
  void pump_incoming();

  // Decoded entries, oldest first; the caller removes what it takes.
  std::deque<SocketEntry>& incoming() { return incoming_; }

  // The oldest entry, waiting for one when there is none. Must run on the client's io_context;
  // the socket must stay in place until it completes.
  boost::asio::awaitable<SocketEntry> receive_next_message();

  // Sends `message` as one text frame "[{...}]", logged at debug level as "<-- {text}" (with a
  // Connect password masked). Fails with WebSocket once the connection has ended; a write that
  // fails later arrives as the connection's last entry.
  Status<ClientError> send_message(const ClientMessage& message);

  WebSocketLink& link() { return link_; }

 private:
  void take_frames();

  WebSocketLink link_;
  std::deque<SocketEntry> incoming_;
};

// Opens a socket (see open_websocket_link): `url` must carry its scheme ("ws://" or "wss://");
// `tls` replaces the built-in root certificates; `resolver` defaults to the system's; the bytes
// received go into `received` when given.
boost::asio::awaitable<Result<Socket, ClientError>> open_socket(
    std::string url, std::shared_ptr<const TlsClientConfig> tls,
    std::shared_ptr<TcpResolver> resolver = nullptr, ReceivedBytesCounter received = nullptr);

}  // namespace tide_link
