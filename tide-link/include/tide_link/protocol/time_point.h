#pragma once
// Wall-clock time points as the Archipelago protocol carries them: on the wire a JSON number of
// seconds since the Unix epoch, in memory a count of 100-nanosecond ticks since
// 1601-01-01T00:00:00 UTC that is never negative.

#include <cstdint>

#include "tide_link/result.h"

namespace tide_link {

struct TimePoint {
  // 100-ns ticks since 1601-01-01T00:00:00 UTC, from 0 to INT64_MAX.
  std::int64_t ticks = 0;

  friend bool operator==(TimePoint, TimePoint) = default;
  friend auto operator<=>(TimePoint, TimePoint) = default;
};

// Tick of 1970-01-01T00:00:00 UTC.
inline constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000;
inline constexpr TimePoint kUnixEpoch{kUnixEpochTicks};

// Converts seconds since the Unix epoch (negative before it, fractions allowed) into a time point,
// truncating toward the epoch to whole ticks. Fails with
// "got non-finite value when converting float to duration",
// "overflow when converting float to duration" (|seconds| * 1e9 at or above 2^64 * 1e9), or the
// range error when the result lies before 1601 or past tick INT64_MAX.
Result<TimePoint> time_point_from_epoch_seconds(double seconds);

// Seconds since the Unix epoch: whole seconds and the nanoseconds of the last second, each turned
// into a double and added (so far from the epoch, ticks below the double's precision are lost).
double epoch_seconds_of(TimePoint time);

// The range error's text.
inline constexpr const char* kTimePointRangeError =
    "timestamp is outside the range of the time point type";

}  // namespace tide_link
