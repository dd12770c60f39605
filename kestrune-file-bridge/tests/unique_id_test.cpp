/*
 * Checks the text form of ids against fixed inputs, then draws 100 ids from the real environment
 * and takes each one apart at its hyphens.
 */
#include "kestrune_file_bridge/unique_id.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kestrune_file_bridge {
namespace {

TEST(UniqueId, FormatsThreeDecimalsJoinedByHyphens) {
  struct Case {
    std::uint32_t pid;
    EpochNanos time;
    std::uint64_t counter;
    std::string expected;
  };
  // The middle part is seconds times 10^9 plus nanoseconds as one number, so {0, 5} gives plain 5,
  // without leading zeros.
  const std::vector<Case> cases = {
      {4242, {1766113200, 123456789}, 0, "4242-1766113200123456789-0"},
      // Sub-second nanoseconds below 100,000,000 keep their inner zeros.
      {1, {1766113200, 5}, 7, "1-1766113200000000005-7"},
      {0, {0, 5}, 18446744073709551615u, "0-5-18446744073709551615"},
      {4294967295u, {0, 0}, 1, "4294967295-0-1"},
      // Past 2^64 nanoseconds the count still comes out exact.
      {9, {18446744073709551615u, 999999999}, 2, "9-18446744073709551615999999999-2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_unique_id(c.pid, c.time, c.counter), c.expected);
  }
}

TEST(UniqueId, SuccessiveIdsDifferAndCountUp) {
  auto& env = tide_link::posix_env();
  std::set<std::string> seen;
  std::uint64_t last_counter = 0;
  for (int i = 0; i < 100; ++i) {
    const std::string id = new_unique_id(env);
    EXPECT_TRUE(seen.insert(id).second) << id;
    const auto first = id.find('-');
    const auto last = id.rfind('-');
    // Equal positions mean one hyphen or none; the assert ends the test before a malformed id is
    // cut up below.
    ASSERT_NE(first, last) << id;
    EXPECT_EQ(id.substr(0, first), std::to_string(env.process_id()));
    const std::uint64_t counter = std::stoull(id.substr(last + 1));
    // The first id only sets the baseline, so the counter may start anywhere; later gaps pass,
    // repeats do not.
    if (i > 0) {
      EXPECT_GT(counter, last_counter);
    }
    last_counter = counter;
  }
}

}  // namespace
}  // namespace kestrune_file_bridge
