#pragma once
// The activity log: the newest entries of a run, oldest first, with strictly increasing sequence
// numbers. It lives in the snapshot's `activity` field and is copied with every published
// snapshot. A plain value; only its owner's thread touches it.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "kestrune_client/activity_entry.h"

namespace kestrune_client {

// How many entries a worker's log keeps.
inline constexpr std::uint64_t kActivityCapacity = 500;

class ActivityLog {
 public:
  using const_iterator = std::deque<ActivityEntry>::const_iterator;

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  // Oldest first.
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  // Required: not empty.
  const ActivityEntry& oldest() const { return entries_.front(); }
  const ActivityEntry& newest() const { return entries_.back(); }

  friend bool operator==(const ActivityLog&, const ActivityLog&) = default;

  // Bounded append, the only way to add an entry:
  // - an entry whose sequence is not above the newest one's is dropped, the log unchanged;
  // - with a capacity of 0 the log is emptied and the entry dropped;
  // - otherwise the oldest entries go until fewer than `capacity` remain, then the entry is
  //   appended as the newest. Both ends are constant-time, so a full log costs the same.
  friend void push_activity(ActivityLog& log, ActivityEntry entry, std::uint64_t capacity);

 private:
  std::deque<ActivityEntry> entries_;
};

void push_activity(ActivityLog& log, ActivityEntry entry, std::uint64_t capacity);

}  // namespace kestrune_client
