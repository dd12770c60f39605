#pragma once
// The latest published status snapshot, shared by the client worker and the window. The worker
// replaces it after every tick, the window takes it out once per frame; a snapshot nobody took
// in time is simply replaced, so only the newest counts.
//
// Safe for any number of threads. The mutex is held only to swap the held snapshot's pointer,
// never while a snapshot is built, copied, moved or destroyed, so neither side waits long on the
// other, and nothing that could fail runs under it.

#include <memory>
#include <mutex>
#include <optional>

#include "kestrune_client/gui_snapshot.h"

namespace kestrune_client {

class SnapshotSlot {
 public:
  // Puts `snapshot` in the slot, in place of whatever it held (taken or not).
  void publish(GuiSnapshot snapshot);
  // Moves the held snapshot out and leaves the slot empty; absent when nothing was published
  // since the last take.
  std::optional<GuiSnapshot> take();

 private:
  std::mutex mutex_;
  std::unique_ptr<GuiSnapshot> latest_;  // guarded by mutex_; null when empty
};

}  // namespace kestrune_client
