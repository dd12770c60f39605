#pragma once
// The latest published status snapshot, shared by the client worker and the window. The worker
// replaces it after every tick, the window takes it out once per frame; a snapshot nobody took
// in time is simply replaced, so only the newest counts.
//
// Safe for any number of threads. The mutex is held only to move a snapshot in or out, never
// while one is built, copied or destroyed, so neither side waits long on the other; a thread
// that fails while holding it releases it, so later calls still work.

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
  std::optional<GuiSnapshot> latest_;  // guarded by mutex_
};

}  // namespace kestrune_client
