/*
 * Judges from repeated observations whether a run is alive. A run must first be seen to advance
 * its heartbeat; after that it counts as alive while its last advance is at most stale_after old.
 */
#include "kestrune_file_bridge/heartbeat_tracker.h"

namespace kestrune_file_bridge {

bool observe_heartbeat(HeartbeatTracker& tracker, std::string_view boot, std::uint64_t heartbeat,
                       MonotonicTime now, std::chrono::milliseconds stale_after) {
  const bool same_run = tracker.last_boot.has_value() && *tracker.last_boot == boot &&
                        heartbeat >= tracker.last_heartbeat;
  if (same_run) {
    if (heartbeat > tracker.last_heartbeat) {
      tracker.last_heartbeat = heartbeat;
      tracker.last_advance = now;
      tracker.advanced = true;
      return true;
    }
    if (!tracker.advanced) return false;
    // A clock reading earlier than the last advance counts as no time passed.
    const auto since_advance =
        now > tracker.last_advance ? now - tracker.last_advance : MonotonicTime::duration::zero();
    return since_advance <= stale_after;
  }
  // A new boot or a falling heartbeat starts over: 5, 6, 5 under one boot gives false, true,
  // false.
  tracker.last_boot = std::string(boot);
  tracker.last_heartbeat = heartbeat;
  tracker.last_advance = now;
  tracker.advanced = false;
  return false;
}

}  // namespace kestrune_file_bridge
