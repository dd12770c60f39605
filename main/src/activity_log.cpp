/*
 * Appends entries to a bounded log, dropping the oldest ones to make room.
 */
#include "kestrune_client/activity_log.h"

#include <utility>

namespace kestrune_client {

void push_activity(ActivityLog& log, ActivityEntry entry, std::uint64_t capacity) {
  auto& entries = log.entries_;
  // Sequences must strictly rise: after 7, another 7 or a 6 is ignored.
  if (!entries.empty() && entry.sequence <= entries.back().sequence) return;
  if (capacity == 0) {
    entries.clear();
    return;
  }
  while (entries.size() >= capacity) entries.pop_front();
  entries.push_back(std::move(entry));
}

}  // namespace kestrune_client
