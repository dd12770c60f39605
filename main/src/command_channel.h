#pragma once
// The bounded first-in-first-out queue of window commands, shared by its one sending end (the
// window's GuiHandle) and its one receiving end (the worker's WorkerLink). Neither end ever
// waits: a send into a full queue, or after the receiving end is gone, fails at once. Safe for
// one sender and one receiver on different threads.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "kestrune_client/gui_command.h"
#include "kestrune_client/worker_link.h"
#include "tide_link/result.h"

namespace kestrune_client {

class CommandChannel {
 public:
  explicit CommandChannel(std::uint64_t capacity) : capacity_(capacity) {}

  // Queues the command, or gives it back with why it was not queued.
  tide_link::Status<GuiSendError> try_send(GuiCommand command);
  // The oldest queued command; Empty when none is queued and the sender is still there, Closed
  // when none is queued and the sender is gone.
  tide_link::Result<GuiCommand, GuiRecvError> try_recv();

  // Each end calls its own once, when it goes away.
  void close_sender();
  // Drops the commands still queued: nobody will receive them.
  void close_receiver();

 private:
  const std::uint64_t capacity_;
  std::mutex mutex_;
  std::deque<GuiCommand> queue_;  // guarded by mutex_, like the two flags
  bool sender_open_ = true;
  bool receiver_open_ = true;
};

}  // namespace kestrune_client
