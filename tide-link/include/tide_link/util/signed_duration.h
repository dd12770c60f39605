#pragma once
// A duration with a sign, for the session's clock offset: the local time at which the
// handshake read RoomInfo minus the room's time, negative when the local clock is behind the
// server's. Adding the offset to a server time point gives the matching local time point.

#include <chrono>
#include <cstdint>

#include "tide_link/protocol/time_point.h"

namespace tide_link {

struct SignedDuration {
  bool negative = false;
  std::uint64_t seconds = 0;      // whole seconds of the magnitude
  std::uint32_t nanoseconds = 0;  // below one second, 0 to 999'999'999

  friend bool operator==(const SignedDuration&, const SignedDuration&) = default;
};

// A clock reading as a time point, truncated to the tick (100 ns) and kept in the time point's
// range. Any thread.
TimePoint time_point_from_system(std::chrono::system_clock::time_point time);

// later - earlier, exact to the tick (100 ns). Any thread.
SignedDuration signed_difference(TimePoint later, TimePoint earlier);

// `time` moved by `offset`: forward when the offset is not negative, back when it is. The time
// point's range cannot be left: a result before tick 0 is tick 0 and one past INT64_MAX ticks
// is INT64_MAX, since the offset comes from the server's clock. Nanoseconds below a tick are
// dropped (toward zero). Any thread.
TimePoint apply_signed_duration(TimePoint time, SignedDuration offset);

}  // namespace tide_link
