#pragma once
// The link between the window (main thread) and the client worker (its own thread), the only
// thing the two share: a bounded command channel from the window to the worker, into which the
// window only ever tries to send, and the snapshot slot from the worker to the window. Either
// end going away is seen by the other and counts as shutdown.
//
// Threads: the window's thread alone uses its GuiHandle (send_gui_command,
// take_latest_snapshot); the worker's thread alone uses its WorkerLink (recv_gui_command,
// publish_snapshot). No call ever waits for the other side.

#include <cstdint>
#include <memory>
#include <utility>

#include "kestrune_client/gui_command.h"
#include "kestrune_client/gui_snapshot.h"
#include "kestrune_client/snapshot_slot.h"
#include "tide_link/result.h"

namespace kestrune_client {

// How many commands may wait for the worker in the executable's channel.
inline constexpr std::uint64_t kGuiCommandCapacity = 32;

// Why a command was not queued, with the command given back. It is not retried.
struct GuiSendError {
  enum class Reason {
    Full,    // as many commands as the channel holds are waiting
    Closed,  // the worker's end is gone
  };
  Reason reason;
  GuiCommand command;
};

// Why no command was received.
enum class GuiRecvError {
  Empty,   // nothing queued now
  Closed,  // nothing queued, and the window's end is gone: shut down
};

class CommandChannel;

// The window's end: the channel's sending end and a share of the snapshot slot. Move-only;
// destroying it closes the sending end. A moved-from handle must not be used.
class GuiHandle {
 public:
  GuiHandle(GuiHandle&& other) noexcept = default;
  GuiHandle& operator=(GuiHandle&& other) noexcept;
  ~GuiHandle();

 private:
  // The functions below reach the shared parts through it (worker_link.cpp).
  friend class GuiLinkAccess;
  GuiHandle(std::shared_ptr<CommandChannel> channel, std::shared_ptr<SnapshotSlot> slot);

  std::shared_ptr<CommandChannel> channel_;
  std::shared_ptr<SnapshotSlot> slot_;
};

// The worker's end: the channel's receiving end and a share of the snapshot slot. Move-only;
// destroying it closes the receiving end and drops the commands still queued. A moved-from
// link must not be used.
class WorkerLink {
 public:
  WorkerLink(WorkerLink&& other) noexcept = default;
  WorkerLink& operator=(WorkerLink&& other) noexcept;
  ~WorkerLink();

 private:
  // The functions below reach the shared parts through it (worker_link.cpp).
  friend class GuiLinkAccess;
  WorkerLink(std::shared_ptr<CommandChannel> channel, std::shared_ptr<SnapshotSlot> slot);

  std::shared_ptr<CommandChannel> channel_;
  std::shared_ptr<SnapshotSlot> slot_;
};

// A new channel holding up to `capacity` commands (the executable passes kGuiCommandCapacity;
// with 0 every send fails as full) and a new, empty slot, with both ends over them.
std::pair<GuiHandle, WorkerLink> create_gui_channel(std::uint64_t capacity);

// Queues the command without waiting. Fails with Closed once the worker's end is gone, else
// with Full when the queue is full; the command is then given back and not queued.
tide_link::Status<GuiSendError> send_gui_command(GuiHandle& handle, GuiCommand command);

// The newest snapshot published since the last take, moved out of the slot; absent when there
// is none. Still works after the worker's end is gone: the last snapshot stays until taken.
std::optional<GuiSnapshot> take_latest_snapshot(GuiHandle& handle);

// The oldest queued command without waiting. After the window's end is gone every queued
// command is still returned, then Closed.
tide_link::Result<GuiCommand, GuiRecvError> recv_gui_command(WorkerLink& link);

// Replaces whatever the slot holds with `snapshot`.
void publish_snapshot(WorkerLink& link, GuiSnapshot snapshot);

}  // namespace kestrune_client
