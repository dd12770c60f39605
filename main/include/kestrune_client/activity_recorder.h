#pragma once
// Makes activity entries: numbers them, stamps them with the wall clock and appends them to a
// log. The client worker holds one for the whole run beside its snapshot, whose `activity` field
// is the log it writes to. Only the thread that owns the worker calls it; no lock.

#include <cstdint>
#include <optional>
#include <string>

#include "kestrune_client/activity_entry.h"
#include "kestrune_client/activity_log.h"
#include "kestrune_client/wall_clock.h"

namespace kestrune_client {

class ActivityRecorder {
 public:
  // `clock` must be callable. `next_sequence` is the sequence of the first entry made.
  explicit ActivityRecorder(WallClock clock, std::uint64_t activity_capacity = kActivityCapacity,
                            std::uint64_t next_sequence = 1);

  // Makes one entry (the next sequence number, the clock's time) and appends it with
  // push_activity under the recorder's capacity. The sequence counter stops at the largest
  // 64-bit value, so from then on only the first entry with that number stays. Never fails.
  void log_activity(ActivityLog& log, ActivityKind kind, std::string text,
                    std::optional<ItemClass> item_class = std::nullopt);

  std::uint64_t activity_capacity() const { return activity_capacity_; }
  std::uint64_t next_sequence() const { return next_sequence_; }

 private:
  WallClock clock_;
  std::uint64_t activity_capacity_;
  std::uint64_t next_sequence_;
};

}  // namespace kestrune_client
