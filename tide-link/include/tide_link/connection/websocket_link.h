#pragma once
// An open WebSocket connection to an Archipelago server, at the level of frames: text frames in
// and out, every failure as a ClientError entry. The socket builds packets on top of it.
//
// Threads: a link lives on one io_context (the client's), polled by the owner's thread; there
// is no thread of its own. All calls come from that thread. The io_context must outlive the
// link. Dropping the link closes the TCP connection without a closing handshake.
//
// Reading: the link keeps one read of the next message outstanding while the io_context runs.
// The WebSocket layer answers pings and close frames while it reads, so the owner must poll at
// least every few seconds (Archipelago servers drop a client that leaves a ping unanswered for
// 20 s). Per poll it reads at most kMaxFramesPerPoll frames or kMaxBytesPerPoll bytes, so that a
// flooding server cannot keep a poll from returning; the rest waits for the next poll.

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <variant>

#include "tide_link/client/client_error.h"
#include "tide_link/connection/received_bytes.h"
#include "tide_link/connection/tcp_connect.h"
#include "tide_link/connection/tls_client_config.h"
#include "tide_link/result.h"

namespace tide_link {

enum class StreamKind {
  Plain,       // ws://
  BuiltinTls,  // wss:// through the built-in TLS client (or the caller's configuration)
  SystemTls,   // wss:// through the operating system's trust store
};

// WebSocket settings, the same for every connection.
inline constexpr std::size_t kMaxMessageBytes = 64 * 1024 * 1024;  // by inflated size
inline constexpr std::size_t kWriteBufferBytes = 128 * 1024;
inline constexpr int kDeflateWindowBits = 11;
inline constexpr int kDeflateLevel = 6;
// Read budget of one poll.
inline constexpr std::size_t kMaxFramesPerPoll = 256;
inline constexpr std::size_t kMaxBytesPerPoll = 16 * 1024 * 1024;

// A received text frame's text, or the error that a frame or the connection produced: a binary
// frame (Protocol BinaryMessage, the connection goes on), a close frame or a read failure
// (WebSocket, the last entry of the link).
using IncomingFrame = std::variant<std::string, ClientError>;

class WebSocketLink {
 public:
  class Core;
  explicit WebSocketLink(std::shared_ptr<Core> core);
  ~WebSocketLink();
  WebSocketLink(WebSocketLink&&) noexcept;
  WebSocketLink& operator=(WebSocketLink&&) noexcept;

  // Reads what the connection holds without waiting: starts a new read budget and runs the
  // io_context's ready handlers (restarting it when it had run out of work). Called from inside
  // one of the io_context's handlers it only starts the new budget.
  void pump();

  // Received entries, oldest first; the caller removes what it takes.
  std::deque<IncomingFrame>& frames();

  // Completes once frames() is not empty. Must run on the link's io_context.
  boost::asio::awaitable<void> wait_for_frame();

  // Queues `text` as one text frame; it goes out at once as far as the socket takes it, the rest
  // while the io_context runs. A later write failure arrives as the link's last entry. Fails
  // with "Trying to work with closed connection" once the connection has ended.
  Status<ClientError> send_text(std::string text);

  // Sends a ping (a keep-alive probe) unless one is still on its way; its pong, like any frame,
  // counts in frames_received(). Fails with "Trying to work with closed connection" once the
  // connection has ended; a later write failure arrives as the link's last entry.
  Status<ClientError> send_ping();

  // Every frame received so far, control frames (pings, pongs) included: the connection's sign
  // of life.
  std::uint64_t frames_received() const;

  // Every byte received on the TCP connection so far, below TLS (see ReceivedBytes).
  std::uint64_t bytes_received() const;

  // Payload bytes of data messages received so far, also of one still coming in; control frames
  // never count (see ReceivedBytes).
  std::uint64_t message_bytes_received() const;

  // Ends the connection as one that went silent: closes TCP and appends the WebSocket error of a
  // timed-out connection as the last entry. Does nothing once the connection has ended.
  void end_as_timed_out();

  StreamKind stream_kind() const;

  // False once a close frame or a failure ended the connection.
  bool is_open() const;

 private:
  std::shared_ptr<Core> core_;
};

// Opens a WebSocket connection: URL rules, TCP through `resolver`, TLS for wss:// (the built-in
// client first, with `tls` or the built-in roots; on a TLS failure once more, over a new TCP
// connection, with the operating system's trust store), then the upgrade with the
// permessage-deflate offer. `url` must carry its scheme. Must run on the client's io_context.
// Every byte received on its TCP connections, from the TLS handshake on, and every payload byte
// of the link's data messages are added to `received` (a counter of its own when null). Fails with
// WebSocket for URL, TLS and upgrade failures, Io for resolution and TCP failures.
boost::asio::awaitable<Result<WebSocketLink, ClientError>> open_websocket_link(
    std::string url, std::shared_ptr<const TlsClientConfig> tls,
    std::shared_ptr<TcpResolver> resolver, ReceivedBytesCounter received = nullptr);

}  // namespace tide_link
