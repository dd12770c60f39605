#pragma once
// Whether the game is alive, judged on the client's own clock: the game's snapshot carries a
// beat counter, and the client counts a snapshot as fresh only while it has seen that counter
// rise within the staleness limit. Times written by the game are never trusted.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune_file_bridge {

using MonotonicTime = std::chrono::steady_clock::time_point;

struct HeartbeatTracker {
  // The game run the baseline belongs to; none after opening and after every pairing.
  std::optional<std::string> last_boot;
  // The highest heartbeat accepted under `last_boot`.
  std::uint64_t last_heartbeat = 0;
  // When the baseline was taken or the heartbeat was last seen to rise.
  MonotonicTime last_advance{};
  // Whether the heartbeat has risen at least once since the baseline.
  bool advanced = false;

  // Back to "no baseline".
  void clear() { *this = HeartbeatTracker{}; }
};

// Feeds one accepted snapshot's `boot` and `heartbeat` seen at `now` into the tracker and tells
// whether the game counts as fresh. A rise is fresh; an unchanged heartbeat is fresh while the
// last rise is at most `stale_after` old (the limit itself counts as fresh). No baseline, another
// boot or a heartbeat that went backwards takes a new baseline, which is never fresh.
bool observe_heartbeat(HeartbeatTracker& tracker, std::string_view boot, std::uint64_t heartbeat,
                       MonotonicTime now, std::chrono::milliseconds stale_after);

}  // namespace kestrune_file_bridge
