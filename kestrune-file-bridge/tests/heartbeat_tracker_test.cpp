/*
 * Feeds `observe_heartbeat` scripted polls and checks after each whether the game counts as alive.
 * A first reading, a new boot or a lower heartbeat only sets a baseline; a rise above it makes the
 * game fresh until more than the limit has passed since that rise. The tracker carries this state
 * from call to call, so the order of the polls matters. Times are passed in, and no real clock is
 * read.
 */
#include "kestrune_file_bridge/heartbeat_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune_file_bridge {
namespace {

using std::chrono::milliseconds;

// `fresh` is the answer expected at this poll, given all the polls before it in the sequence.
struct Beat {
  std::string boot;
  std::uint64_t heartbeat;
  int at_ms;  // client clock reading, relative to the first poll
  bool fresh;
};

struct BeatSequence {
  const char* name;
  std::vector<Beat> beats;
};

// Each sequence starts from a cleared tracker with a limit of 1500 ms.
TEST(HeartbeatTracker, SequencesOfPolls) {
  // In the third sequence the rise is at 100: at 1600 exactly 1500 ms have passed, which is still
  // fresh, and at 1601 no longer. In the last, the poll at 1500 lies before the rise at 2000, and
  // the negative difference counts as zero.
  const std::vector<BeatSequence> sequences = {
      {"first snapshot is only a baseline, a rise counts",
       {{"b1", 5, 0, false}, {"b1", 6, 10, true}}},
      {"unchanged heartbeat before any rise is not fresh",
       {{"b1", 5, 0, false}, {"b1", 5, 10, false}, {"b1", 5, 5000, false}}},
      {"the stale limit itself is fresh, one past it is not",
       {{"b1", 5, 0, false},
        {"b1", 6, 100, true},
        {"b1", 6, 1600, true},
        {"b1", 6, 1601, false},
        {"b1", 7, 1602, true}}},
      {"a new boot with a higher heartbeat takes a new baseline",
       {{"b1", 5, 0, false}, {"b1", 6, 10, true}, {"b2", 50, 20, false}, {"b2", 51, 30, true}}},
      {"a lower heartbeat under the same boot takes a new baseline",
       {{"b1", 5, 0, false},
        {"b1", 9, 10, true},
        {"b1", 3, 20, false},
        {"b1", 3, 30, false},
        {"b1", 4, 40, true}}},
      {"a clock reading earlier than the last rise counts as no time passed",
       {{"b1", 5, 1000, false}, {"b1", 6, 2000, true}, {"b1", 6, 1500, true}}},
  };
  for (const auto& sequence : sequences) {
    HeartbeatTracker tracker;
    const MonotonicTime start{};
    for (std::size_t i = 0; i < sequence.beats.size(); ++i) {
      const auto& beat = sequence.beats[i];
      EXPECT_EQ(observe_heartbeat(tracker, beat.boot, beat.heartbeat,
                                  start + milliseconds(beat.at_ms), milliseconds(1500)),
                beat.fresh)
          << sequence.name << ", poll " << i;
    }
  }
}

TEST(HeartbeatTracker, ClearForgetsTheBaseline) {
  HeartbeatTracker tracker;
  const MonotonicTime start{};
  observe_heartbeat(tracker, "b1", 5, start, milliseconds(1500));
  ASSERT_TRUE(observe_heartbeat(tracker, "b1", 6, start, milliseconds(1500)));
  tracker.clear();
  EXPECT_FALSE(tracker.last_boot.has_value());
  // With the old baseline kept, 7 after 6 would be a rise. The time is the same throughout, so age
  // plays no part.
  EXPECT_FALSE(observe_heartbeat(tracker, "b1", 7, start, milliseconds(1500)));
}

}  // namespace
}  // namespace kestrune_file_bridge
