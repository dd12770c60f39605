#pragma once
// Bytes received on a connection's TCP stream, below TLS and WebSocket framing, counted as they
// arrive: a sign of progress also while a TLS handshake or a large message is still coming in.
// Shared by the stream that counts and whoever watches it; both run on the thread that runs the
// connection's io_context.

#include <cstdint>
#include <memory>

namespace tide_link {

struct ReceivedBytes {
  std::uint64_t count = 0;
};

using ReceivedBytesCounter = std::shared_ptr<ReceivedBytes>;

}  // namespace tide_link
