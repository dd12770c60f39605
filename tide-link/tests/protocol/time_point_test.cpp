/*
 * Checks the conversions between seconds since the Unix epoch, held in a double, and TimePoint
 * ticks of 100 ns counted from 1601. Seconds go in through time_point_from_epoch_seconds, which
 * returns either ticks or an error text; epoch_seconds_of goes the other way, and
 * write_epoch_seconds and json_field_time produce the JSON form. The tables centre on the epoch
 * and the two ends of the tick range, where rounding and overflow decide the outcome.
 */
#include "tide_link/protocol/time_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tide_link {
namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr const char* kNonFinite = "got non-finite value when converting float to duration";
// Three limits give three errors: 1e300 s is no longer finite once turned into nanoseconds, 2e19 s
// is finite but past 2^64 seconds, and 1e12 s is a valid duration whose tick lies outside the
// range, which gives kTimePointRangeError.
constexpr const char* kOverflow = "overflow when converting float to duration";

struct FromSecondsCase {
  const char* name;
  double seconds;
  std::int64_t ticks;  // expected when error is empty
  std::string error;
};

TEST(TimePoint, FromEpochSeconds) {
  const std::int64_t e = kUnixEpochTicks;
  // The last second that fits shows the rounding: exact arithmetic would give tick
  // 9223372036850000000, but the nanosecond product, near 9.1e20, is not exact in a double and
  // lands 456 ticks lower. One second more would need 9223372036860000000, above the 64-bit
  // maximum of 9223372036854775807.
  const std::vector<FromSecondsCase> cases = {
      {"epoch", 0.0, e, ""},
      {"negative zero is the epoch", -0.0, e, ""},
      {"whole seconds", 100.0, e + 100 * kTicksPerSecond, ""},
      {"half a second later", 100.5, e + 1005 * kTicksPerSecond / 10, ""},
      {"half a second before the epoch", -0.5, e - kTicksPerSecond / 2, ""},
      {"one tick", 1e-7, e + 1, ""},
      {"below one tick truncates to the epoch", 0.00000005, e, ""},
      {"below one tick before the epoch truncates to the epoch", -0.00000005, e, ""},
      {"the 1601 epoch is tick 0", -11644473600.0, 0, ""},
      {"one second before 1601", -11644473601.0, 0, kTimePointRangeError},
      {"far from the epoch", 1e9, e + 1'000'000'000 * kTicksPerSecond, ""},
      // The nanoseconds are one double product, rounded before they are split into ticks.
      {"last whole second that fits", 910692730085.0, 9223372036849999544, ""},
      {"first whole second past the last tick", 910692730086.0, 0, kTimePointRangeError},
      {"far after", 1e12, 0, kTimePointRangeError},
      {"still 64-bit seconds but past the range", 1.8e19, 0, kTimePointRangeError},
      {"nanoseconds overflow a double", 1e300, 0, kNonFinite},
      {"not a number", std::nan(""), 0, kNonFinite},
      {"infinity", std::numeric_limits<double>::infinity(), 0, kNonFinite},
      {"seconds past 64 bits", 2e19, 0, kOverflow},
      {"exactly 2^64 seconds", 18446744073709551616.0, 0, kOverflow},
      {"exactly -2^64 seconds", -18446744073709551616.0, 0, kOverflow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = time_point_from_epoch_seconds(c.seconds);
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(result->ticks, c.ticks);
    } else {
      ASSERT_FALSE(result.ok()) << result->ticks;
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

TEST(TimePoint, EpochSecondsOf) {
  const std::int64_t e = kUnixEpochTicks;
  struct Case {
    std::int64_t ticks;
    double seconds;
  };
  const std::vector<Case> cases = {
      {e, 0.0},
      {0, -11644473600.0},
      {e + 1, 1e-7},
      {e + 1005 * kTicksPerSecond / 10, 100.5},
      {e - kTicksPerSecond / 2, -0.5},
      {std::numeric_limits<std::int64_t>::max(), 910692730085.4775807},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks);
    EXPECT_EQ(epoch_seconds_of(TimePoint{c.ticks}), c.seconds);
  }
  // Negative zero compares equal to 0.0, so the table's first row cannot tell them apart; the sign
  // needs its own check.
  EXPECT_FALSE(std::signbit(epoch_seconds_of(kUnixEpoch)));
}

TEST(TimePoint, WrittenAsEpochSeconds) {
  const std::int64_t e = kUnixEpochTicks;
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {e, "0.0"},
      {0, "-11644473600.0"},
      {e + 1, "1e-7"},
      {e + 1005 * kTicksPerSecond / 10, "100.5"},
      {e - kTicksPerSecond / 2, "-0.5"},
  };
  for (const auto& [ticks, text] : cases) {
    SCOPED_TRACE(text);
    std::string out;
    write_epoch_seconds(out, TimePoint{ticks});
    EXPECT_EQ(out, text);
  }
  std::string object;
  JsonObjectWriter writer(object);
  json_field_time(writer, "time", kUnixEpoch);
  writer.finish();
  EXPECT_EQ(object, R"({"time":0.0})");
}

}  // namespace
}  // namespace tide_link
