#pragma once
// Wall-clock time points as the Archipelago protocol carries them: on the wire a JSON number of
// seconds since the Unix epoch, in memory a count of 100-nanosecond ticks since
// 1601-01-01T00:00:00 UTC that is never negative.

#include <cstdint>
#include <string>
#include <string_view>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/json_value.h"
#include "tide_link/json/json_writer.h"
#include "tide_link/json/read_error.h"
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

// Reads a JSON number (integer or float) of epoch seconds; any other value fails with the
// wrong-type error expecting "f64", a number that does not convert with the errors above. Errors
// carry no position.
ReadResult<TimePoint> read_epoch_seconds(const BufferedValue& value);
ReadResult<TimePoint> read_epoch_seconds_value(const JsonValue& value);

// Appends the time point as a JSON number of epoch seconds in the float text: the epoch is 0.0,
// tick 0 is -11644473600.0, one tick after the epoch is 1e-7.
void write_epoch_seconds(std::string& out, TimePoint time);
void json_field_time(JsonObjectWriter& object, std::string_view key, TimePoint time);

// The range error's text.
inline constexpr const char* kTimePointRangeError =
    "timestamp is outside the range of the time point type";

}  // namespace tide_link
