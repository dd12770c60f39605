#include "tide_link/util/signed_duration.h"

#include <cstdint>
#include <limits>

namespace tide_link {
namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kNanosPerTick = 100;

}  // namespace

TimePoint time_point_from_system(std::chrono::system_clock::time_point time) {
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, kTicksPerSecond>>;
  const std::int64_t since_epoch =
      std::chrono::duration_cast<Ticks>(time.time_since_epoch()).count();
  // The system clock counts from the Unix epoch; the time point from 1601.
  if (since_epoch < -kUnixEpochTicks) return TimePoint{0};
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  if (since_epoch > kMax - kUnixEpochTicks) return TimePoint{kMax};
  return TimePoint{since_epoch + kUnixEpochTicks};
}

SignedDuration signed_difference(TimePoint later, TimePoint earlier) {
  // Both lie in [0, INT64_MAX], so the magnitude of the difference fits in int64.
  const bool negative = later.ticks < earlier.ticks;
  const std::int64_t magnitude =
      negative ? earlier.ticks - later.ticks : later.ticks - earlier.ticks;
  return SignedDuration{
      negative,
      static_cast<std::uint64_t>(magnitude / kTicksPerSecond),
      static_cast<std::uint32_t>((magnitude % kTicksPerSecond) * kNanosPerTick),
  };
}

TimePoint apply_signed_duration(TimePoint time, SignedDuration offset) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMaxSeconds = static_cast<std::uint64_t>(kMax / kTicksPerSecond);
  // An offset beyond the whole range moves any time point to one end.
  if (offset.seconds > kMaxSeconds) return TimePoint{offset.negative ? 0 : kMax};
  std::int64_t ticks = static_cast<std::int64_t>(offset.seconds) * kTicksPerSecond;
  if (__builtin_add_overflow(ticks, static_cast<std::int64_t>(offset.nanoseconds) / kNanosPerTick,
                             &ticks)) {
    return TimePoint{offset.negative ? 0 : kMax};
  }
  if (offset.negative) {
    return TimePoint{time.ticks < ticks ? 0 : time.ticks - ticks};
  }
  return TimePoint{time.ticks > kMax - ticks ? kMax : time.ticks + ticks};
}

}  // namespace tide_link
