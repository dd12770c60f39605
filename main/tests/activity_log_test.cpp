/*
 * Tests the activity log's parts and the recorder that feeds it: how item flags become a class,
 * how a push orders and trims entries, how a clock reading becomes whole milliseconds, and how the
 * recorder numbers and stamps what it writes. The push tests build bare entries by hand, so only
 * the sequence and the capacity decide what stays. The recorder tests hand over a clock they
 * control and then read the entries back from a log that the test owns. The log stays in ascending
 * sequence order throughout, and the recorder's numbering at its upper limit relies on that rule.
 */
#include "kestrune_client/activity_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kestrune_client/activity_entry.h"
#include "kestrune_client/activity_recorder.h"
#include "kestrune_client/wall_clock.h"

namespace kestrune_client {
namespace {

using std::chrono::system_clock;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

ActivityEntry entry_with_sequence(std::uint64_t sequence) {
  ActivityEntry entry;
  entry.sequence = sequence;
  entry.text = "entry " + std::to_string(sequence);
  return entry;
}

// Iteration runs from oldest to newest, so comparing this list checks the order as well as the
// content.
std::vector<std::uint64_t> sequences(const ActivityLog& log) {
  std::vector<std::uint64_t> result;
  for (const auto& entry : log) result.push_back(entry.sequence);
  return result;
}

// A wall clock the test sets.
struct FixedClock {
  // Value-initialized to the epoch, so a test that never sets it gets timestamp 0.
  system_clock::time_point now{};
  WallClock clock() {
    // The lambda keeps a pointer to this object: later changes to `now` reach the recorder, and
    // the object must outlive it and stay in place.
    return [this] { return now; };
  }
};

TEST(ItemClassFromFlags, FirstMatchingBitInOrderProgressionUsefulTrap) {
  struct Case {
    std::uint64_t flags;
    ItemClass expected;
  };
  // The lowest of the three known bits wins: 6 is 2 + 4 and gives Useful, 7 gives Progression. Bit
  // 8 has no class, so 8 alone is Filler and 12 (4 + 8) is Trap.
  const std::vector<Case> cases = {
      {0, ItemClass::Filler},      {8, ItemClass::Filler},      {4, ItemClass::Trap},
      {2, ItemClass::Useful},      {6, ItemClass::Useful},      {1, ItemClass::Progression},
      {3, ItemClass::Progression}, {5, ItemClass::Progression}, {7, ItemClass::Progression},
      {12, ItemClass::Trap},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(item_class_from_flags(c.flags), c.expected) << "flags " << c.flags;
  }
}

TEST(PushActivity, FullLogDropsOldestAndKeepsTheNewest) {
  ActivityLog log;
  // One push more than the capacity of 500, so sequence 1 falls out and 2 to 501 remain.
  for (std::uint64_t sequence = 1; sequence <= 501; ++sequence) {
    push_activity(log, entry_with_sequence(sequence), kActivityCapacity);
  }
  ASSERT_EQ(log.size(), 500u);
  EXPECT_EQ(log.oldest().sequence, 2u);
  EXPECT_EQ(log.newest().sequence, 501u);
  EXPECT_EQ(log.newest().text, "entry 501");
}

TEST(PushActivity, EntryNotNewerThanTheNewestIsDropped) {
  ActivityLog log;
  push_activity(log, entry_with_sequence(5), 10);
  // An equal sequence is dropped just like the lower 3 that follows; only 6 is above the newest,
  // 5.
  push_activity(log, entry_with_sequence(5), 10);
  push_activity(log, entry_with_sequence(3), 10);
  push_activity(log, entry_with_sequence(6), 10);
  EXPECT_EQ(sequences(log), (std::vector<std::uint64_t>{5, 6}));
}

TEST(PushActivity, CapacityZeroEmptiesTheLog) {
  ActivityLog log;
  push_activity(log, entry_with_sequence(1), 10);
  // Not even the pushed entry survives a capacity of 0; the next push shows the same on a log that
  // is already empty.
  push_activity(log, entry_with_sequence(2), 0);
  EXPECT_TRUE(log.empty());
  push_activity(log, entry_with_sequence(3), 0);
  EXPECT_TRUE(log.empty());
}

TEST(PushActivity, SmallerCapacityTrimsToFit) {
  ActivityLog log;
  for (std::uint64_t sequence = 1; sequence <= 5; ++sequence) {
    push_activity(log, entry_with_sequence(sequence), 10);
  }
  // The capacity belongs to the call, not to the log, so one push can remove several entries: six
  // would be held, and a limit of 2 leaves 5 and 6.
  push_activity(log, entry_with_sequence(6), 2);
  EXPECT_EQ(sequences(log), (std::vector<std::uint64_t>{5, 6}));
}

TEST(UnixTimeMs, MillisecondsSinceEpochRoundedDownAndZeroBeforeIt) {
  using std::chrono::milliseconds;
  using std::chrono::nanoseconds;
  struct Case {
    system_clock::time_point time;
    std::uint64_t expected;
  };
  const system_clock::time_point epoch{};
  // The result is unsigned, so times before the epoch become 0 instead of wrapping to a huge
  // number. The nanosecond cases need a system_clock that ticks at least that finely, as in
  // libstdc++.
  const std::vector<Case> cases = {
      {epoch, 0},
      {epoch + nanoseconds(999'999), 0},
      {epoch + milliseconds(1'700'000'000'123) + nanoseconds(999'999), 1'700'000'000'123},
      {epoch - nanoseconds(1), 0},
      {epoch - std::chrono::hours(24 * 365), 0},
      {system_clock::time_point::max(),
       static_cast<std::uint64_t>(
           std::chrono::duration_cast<milliseconds>(system_clock::duration::max()).count())},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(unix_time_ms(cases[i].time), cases[i].expected) << "case " << i;
  }
}

TEST(ActivityRecorder, NumbersAndStampsEachEntry) {
  FixedClock clock;
  clock.now = system_clock::time_point{} + std::chrono::milliseconds(1'000);
  ActivityRecorder recorder(clock.clock());
  ActivityLog log;

  recorder.log_activity(log, ActivityKind::Message, "Authenticated with Archipelago.");
  // The clock moves after the recorder was built, so the second stamp of 1,250 shows that time is
  // read again for each entry.
  clock.now += std::chrono::milliseconds(250);
  recorder.log_activity(log, ActivityKind::ReceivedItem, "#0 Sword from Ann",
                        ItemClass::Progression);

  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log.oldest(), (ActivityEntry{1, ActivityKind::Message,
                                         "Authenticated with Archipelago.", 1'000, std::nullopt}));
  EXPECT_EQ(log.newest(), (ActivityEntry{2, ActivityKind::ReceivedItem, "#0 Sword from Ann", 1'250,
                                         ItemClass::Progression}));
  EXPECT_EQ(recorder.next_sequence(), 3u);
}

TEST(ActivityRecorder, ClockBeforeEpochStampsZero) {
  FixedClock clock;
  clock.now = system_clock::time_point{} - std::chrono::seconds(5);
  ActivityRecorder recorder(clock.clock());
  ActivityLog log;
  recorder.log_activity(log, ActivityKind::Error, "before 1970");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log.newest().timestamp_ms, 0u);
}

TEST(ActivityRecorder, KeepsTheNewest500ByDefault) {
  FixedClock clock;
  ActivityRecorder recorder(clock.clock());
  ActivityLog log;
  // Every entry has the same text and timestamp, so the sequence alone tells which one was
  // dropped.
  for (int i = 0; i < 501; ++i) recorder.log_activity(log, ActivityKind::Message, "line");
  ASSERT_EQ(log.size(), 500u);
  EXPECT_EQ(log.oldest().sequence, 2u);
  EXPECT_EQ(log.newest().sequence, 501u);
}

TEST(ActivityRecorder, SequenceStopsAtLargestValueAndOnlyTheFirstSuchEntryStays) {
  FixedClock clock;
  // The third argument is the first number to hand out. The calls get kMax - 1 and then kMax,
  // where the counter stays instead of wrapping to 0; the last two entries carry kMax again and
  // are refused as not newer than the newest.
  ActivityRecorder recorder(clock.clock(), kActivityCapacity, kMax - 1);
  ActivityLog log;
  recorder.log_activity(log, ActivityKind::Message, "second to last");
  recorder.log_activity(log, ActivityKind::Message, "last");
  recorder.log_activity(log, ActivityKind::Message, "dropped");
  recorder.log_activity(log, ActivityKind::Message, "dropped too");

  EXPECT_EQ(recorder.next_sequence(), kMax);
  EXPECT_EQ(sequences(log), (std::vector<std::uint64_t>{kMax - 1, kMax}));
  EXPECT_EQ(log.newest().text, "last");
}

}  // namespace
}  // namespace kestrune_client
