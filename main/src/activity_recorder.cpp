/*
 * Stamps each activity entry with a sequence number and the wall-clock time, then pushes it into
 * the caller's log under the recorder's capacity. The counter belongs to the recorder, not to the
 * log.
 */
#include "kestrune_client/activity_recorder.h"

#include <limits>
#include <utility>

namespace kestrune_client {

ActivityRecorder::ActivityRecorder(WallClock clock, std::uint64_t activity_capacity,
                                   std::uint64_t next_sequence)
    : clock_(std::move(clock)),
      activity_capacity_(activity_capacity),
      next_sequence_(next_sequence) {}

void ActivityRecorder::log_activity(ActivityLog& log, ActivityKind kind, std::string text,
                                    std::optional<ItemClass> item_class) {
  ActivityEntry entry;
  entry.sequence = next_sequence_;
  // Stops at the maximum instead of wrapping to 0, which push_activity would refuse as not newer.
  if (next_sequence_ != std::numeric_limits<std::uint64_t>::max()) ++next_sequence_;
  entry.kind = kind;
  entry.text = std::move(text);
  entry.timestamp_ms = unix_time_ms(clock_);
  entry.item_class = item_class;
  push_activity(log, std::move(entry), activity_capacity_);
}

}  // namespace kestrune_client
