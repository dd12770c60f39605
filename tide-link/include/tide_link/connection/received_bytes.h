#pragma once
// What a connection has received so far, counted as it arrives, shared by the parts that count
// and whoever watches them; all run on the thread that runs the connection's io_context.

#include <cstdint>
#include <memory>

namespace tide_link {

struct ReceivedBytes {
  // Every byte on the TCP stream, below TLS and WebSocket framing: a sign of life also while a
  // TLS handshake or a large message is still coming in.
  std::uint64_t count = 0;
  // Payload bytes of data messages (text and binary, after inflating), also of one still coming
  // in; never of pings, pongs, close frames, frame headers or TLS records: a sign that the
  // server is saying something, not only keeping the connection alive.
  std::uint64_t message_bytes = 0;
};

using ReceivedBytesCounter = std::shared_ptr<ReceivedBytes>;

}  // namespace tide_link
