#include "kestrune_client/wall_clock.h"

#include <limits>
#include <ratio>

#include "tide_link/env/env.h"

namespace kestrune_client {

WallClock system_wall_clock() {
  return [] { return tide_link::posix_env().wall_now(); };
}

std::uint64_t unix_time_ms(std::chrono::system_clock::time_point time) {
  const auto since_epoch = time.time_since_epoch();
  if (since_epoch < std::chrono::system_clock::duration::zero()) return 0;
  // Rounds toward zero, which after the epoch is rounding down. The clock counts in a signed
  // 64-bit number of ticks no longer than a millisecond, so a non-negative count always fits.
  static_assert(std::ratio_less_equal_v<std::chrono::system_clock::period, std::milli>);
  static_assert(std::numeric_limits<std::chrono::system_clock::rep>::digits <= 64);
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch);
  return static_cast<std::uint64_t>(milliseconds.count());
}

std::uint64_t unix_time_ms(const WallClock& clock) { return unix_time_ms(clock()); }

}  // namespace kestrune_client
