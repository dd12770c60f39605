#pragma once
// Keeps a handshake from running for ever. The WebSocket opening (name lookup, TCP connect, TLS,
// HTTP upgrade: a few kilobytes) must finish within kOpeningLimit of the handshake's start,
// whatever trickles in meanwhile. After it, the handshake fails once no byte of a data message
// has come for kHandshakeSilenceLimit: a slow server that keeps sending its packets is waited
// for, one that only keeps the connection alive with pings (or falls silent) is not.
//
// Plain bookkeeping on the owner's thread; the caller reads the clock and the progress.

#include <chrono>
#include <cstdint>

namespace tide_link {

inline constexpr std::chrono::seconds kOpeningLimit{30};
inline constexpr std::chrono::seconds kHandshakeSilenceLimit{30};

// What the connect task shows of its progress to the handle that watches it; both on the
// owner's thread.
struct HandshakeProgress {
  bool opened = false;  // the WebSocket opening has finished
};

class HandshakeWatch {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  enum class Verdict { Going, OpeningTooLong, Stalled };

  // Starts watching the handshake at `now`, before its opening.
  void start(TimePoint now);

  // The verdict at `now`, given whether the opening has finished and the data-message bytes
  // received so far: a count that moved since the last check starts the silence anew. The
  // silence limit runs from the first check that sees the opening finished.
  Verdict check(TimePoint now, bool opened, std::uint64_t message_bytes);

 private:
  TimePoint started_{};
  bool opened_ = false;
  TimePoint last_heard_{};
  std::uint64_t bytes_seen_ = 0;
};

}  // namespace tide_link
