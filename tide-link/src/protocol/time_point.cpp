#include "tide_link/protocol/time_point.h"

#include <cmath>
#include <limits>

#include "protocol_value_readers.h"
#include "tide_link/json/value_readers.h"

namespace tide_link {
namespace {

// Nanosecond counts reach 2^64 * 1e9, well past 64 bits; converting such a double straight into
// a 64-bit integer would be undefined, so the whole conversion runs in 128 bits.
__extension__ typedef unsigned __int128 Uint128;
__extension__ typedef __int128 Int128;

constexpr double kNanosPerSecond = 1'000'000'000.0;
// 2^64 * 1e9: the smallest nanosecond magnitude that no longer fits a 64-bit count of seconds.
// 2^64 * 1e9 = 2^73 * 1953125, so a double holds it exactly.
constexpr double kOverflowNanos = 18446744073709551616.0 * kNanosPerSecond;
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kNanosPerTick = 100;

}  // namespace

Result<TimePoint> time_point_from_epoch_seconds(double seconds) {
  const double nanos = seconds * kNanosPerSecond;
  if (!std::isfinite(nanos)) {
    return Err("got non-finite value when converting float to duration");
  }
  const double magnitude = std::fabs(nanos);
  if (magnitude >= kOverflowNanos) {
    return Err("overflow when converting float to duration");
  }
  const bool negative = nanos < 0.0;  // -0.0 counts as the epoch itself
  // magnitude < 2^94 here, so the truncating conversion is well defined.
  const auto whole_nanos = static_cast<Uint128>(std::trunc(magnitude));
  const Uint128 whole_seconds = whole_nanos / 1'000'000'000u;
  const Uint128 sub_second_nanos = whole_nanos % 1'000'000'000u;
  const Uint128 ticks_from_epoch =
      whole_seconds * kTicksPerSecond + sub_second_nanos / kNanosPerTick;

  const Int128 epoch = kUnixEpochTicks;
  const Int128 ticks = negative ? epoch - static_cast<Int128>(ticks_from_epoch)
                                : epoch + static_cast<Int128>(ticks_from_epoch);
  if (ticks < 0 || ticks > std::numeric_limits<std::int64_t>::max()) {
    return Err(kTimePointRangeError);
  }
  return TimePoint{static_cast<std::int64_t>(ticks)};
}

double epoch_seconds_of(TimePoint time) {
  const bool negative = time.ticks < kUnixEpochTicks;
  // Both differences fit in 64 unsigned bits: ticks lie in [0, INT64_MAX].
  const std::uint64_t distance =
      negative
          ? static_cast<std::uint64_t>(kUnixEpochTicks) - static_cast<std::uint64_t>(time.ticks)
          : static_cast<std::uint64_t>(time.ticks) - static_cast<std::uint64_t>(kUnixEpochTicks);
  const std::uint64_t whole_seconds = distance / kTicksPerSecond;
  const std::uint64_t nanos = (distance % kTicksPerSecond) * kNanosPerTick;
  const double seconds =
      static_cast<double>(whole_seconds) + static_cast<double>(nanos) / kNanosPerSecond;
  return negative ? -seconds : seconds;
}

ReadResult<TimePoint> read_epoch_seconds(const BufferedValue& value) {
  return json::read_buffered<EpochSecondsReader>(value);
}

ReadResult<TimePoint> read_epoch_seconds_value(const JsonValue& value) {
  return json::read_json<EpochSecondsReader>(value);
}

void write_epoch_seconds(std::string& out, TimePoint time) {
  json_write_f64(out, epoch_seconds_of(time));
}

void json_field_time(JsonObjectWriter& object, std::string_view key, TimePoint time) {
  object.write_key(key);
  write_epoch_seconds(object.out(), time);
}

}  // namespace tide_link
