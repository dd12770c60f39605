#include "kestrune_client/snapshot_slot.h"

#include <utility>

namespace kestrune_client {

void SnapshotSlot::publish(GuiSnapshot snapshot) {
  auto incoming = std::make_unique<GuiSnapshot>(std::move(snapshot));
  {
    std::lock_guard lock(mutex_);
    latest_.swap(incoming);
  }
  // `incoming` now holds the replaced snapshot, if any, and releases it here, outside the lock.
}

std::optional<GuiSnapshot> SnapshotSlot::take() {
  std::unique_ptr<GuiSnapshot> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(latest_);
  }
  if (!taken) return std::nullopt;
  return std::move(*taken);
}

}  // namespace kestrune_client
