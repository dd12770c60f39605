#pragma once
// Notices a connection that has gone silent. The client probes a connection on which nothing
// has been received for kKeepAlivePingAfter with a ping, and gives it up as lost when a further
// kLostAfterPing passes without anything received. Any byte counts as a sign of life: of a
// packet (also one still arriving), of the pong to our ping, of a ping of the server's.
//
// Plain bookkeeping on the owner's thread; the caller reads the clock and the link.

#include <chrono>
#include <cstdint>
#include <optional>

namespace tide_link {

inline constexpr std::chrono::seconds kKeepAlivePingAfter{20};
inline constexpr std::chrono::seconds kLostAfterPing{20};

class IdleWatch {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  enum class Action { None, Ping, Lost };

  // Starts watching at `now`, with `bytes_received` the link's count at that moment.
  void start(TimePoint now, std::uint64_t bytes_received);

  // What to do at `now`, given the link's count: a count that moved since the last check is a
  // sign of life and starts the quiet time anew. Ping is returned once per quiet spell; Lost
  // only after a ping has gone unanswered for kLostAfterPing, so an owner that polls late does
  // not give up a connection whose pong is already waiting.
  Action check(TimePoint now, std::uint64_t bytes_received);

 private:
  TimePoint last_heard_{};
  std::uint64_t bytes_seen_ = 0;
  std::optional<TimePoint> pinged_at_;
};

}  // namespace tide_link
