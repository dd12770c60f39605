#include "kestrune_client/snapshot_slot.h"

#include <utility>

namespace kestrune_client {

void SnapshotSlot::publish(GuiSnapshot snapshot) {
  std::optional<GuiSnapshot> incoming(std::move(snapshot));
  {
    std::lock_guard lock(mutex_);
    latest_.swap(incoming);
  }
  // `incoming` now holds the replaced snapshot, if any, and releases it here, outside the lock.
}

std::optional<GuiSnapshot> SnapshotSlot::take() {
  std::optional<GuiSnapshot> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(latest_);
  }
  return taken;
}

}  // namespace kestrune_client
