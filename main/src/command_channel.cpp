/*
 * Implements the queue between the window and the worker under one mutex, which also guards the
 * two flags telling whether each end is still there. Both operations return at once with a command
 * or a reason.
 */
#include "command_channel.h"

#include <utility>

namespace kestrune_client {

tide_link::Status<GuiSendError> CommandChannel::try_send(GuiCommand command) {
  std::lock_guard lock(mutex_);
  // Tested before the capacity, so a full queue without a receiver reports Closed.
  if (!receiver_open_) {
    return tide_link::Err(GuiSendError{GuiSendError::Reason::Closed, std::move(command)});
  }
  if (queue_.size() >= capacity_) {
    return tide_link::Err(GuiSendError{GuiSendError::Reason::Full, std::move(command)});
  }
  queue_.push_back(std::move(command));
  return tide_link::ok_status();
}

tide_link::Result<GuiCommand, GuiRecvError> CommandChannel::try_recv() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) {
    // The sender's flag matters once the queue is empty, so commands sent before closing are still
    // delivered.
    return tide_link::Err(sender_open_ ? GuiRecvError::Empty : GuiRecvError::Closed);
  }
  GuiCommand command = std::move(queue_.front());
  queue_.pop_front();
  return command;
}

void CommandChannel::close_sender() {
  std::lock_guard lock(mutex_);
  sender_open_ = false;
}

void CommandChannel::close_receiver() {
  // Declared outside the locked block so that the dropped commands are destroyed after the mutex
  // is released.
  std::deque<GuiCommand> dropped;
  {
    std::lock_guard lock(mutex_);
    receiver_open_ = false;
    dropped.swap(queue_);
  }
}

}  // namespace kestrune_client
