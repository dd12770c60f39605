/*
 * Connects the GUI and the worker through two shared objects: a command channel towards the worker
 * and a slot holding the latest snapshot towards the GUI. Each end shares ownership of both, so
 * they outlive whichever end goes first. Destroying or overwriting an end closes its side of the
 * channel, which is how the other side learns that it is gone.
 */
#include "kestrune_client/worker_link.h"

#include "command_channel.h"

namespace kestrune_client {

// The one place that reaches into the two ends.
class GuiLinkAccess {
 public:
  static std::pair<GuiHandle, WorkerLink> create(std::uint64_t capacity) {
    auto channel = std::make_shared<CommandChannel>(capacity);
    auto slot = std::make_shared<SnapshotSlot>();
    return {GuiHandle(channel, slot), WorkerLink(channel, slot)};
  }
  // An end that has been moved from holds no channel or slot, so it must not be passed to these
  // accessors.
  static CommandChannel& channel(GuiHandle& handle) { return *handle.channel_; }
  static CommandChannel& channel(WorkerLink& link) { return *link.channel_; }
  static SnapshotSlot& slot(GuiHandle& handle) { return *handle.slot_; }
  static SnapshotSlot& slot(WorkerLink& link) { return *link.slot_; }
};

GuiHandle::GuiHandle(std::shared_ptr<CommandChannel> channel, std::shared_ptr<SnapshotSlot> slot)
    : channel_(std::move(channel)), slot_(std::move(slot)) {}

GuiHandle& GuiHandle::operator=(GuiHandle&& other) noexcept {
  // Without this test a self-assignment would close the handle's own channel.
  if (this != &other) {
    if (channel_) channel_->close_sender();
    channel_ = std::move(other.channel_);
    slot_ = std::move(other.slot_);
  }
  return *this;
}

GuiHandle::~GuiHandle() {
  // The pointer is null after a move, so only the current owner closes the sender side.
  if (channel_) channel_->close_sender();
}

WorkerLink::WorkerLink(std::shared_ptr<CommandChannel> channel, std::shared_ptr<SnapshotSlot> slot)
    : channel_(std::move(channel)), slot_(std::move(slot)) {}

WorkerLink& WorkerLink::operator=(WorkerLink&& other) noexcept {
  if (this != &other) {
    // The old channel is closed before it is replaced; otherwise its sender would not be told that
    // this receiver left.
    if (channel_) channel_->close_receiver();
    channel_ = std::move(other.channel_);
    slot_ = std::move(other.slot_);
  }
  return *this;
}

WorkerLink::~WorkerLink() {
  if (channel_) channel_->close_receiver();
}

std::pair<GuiHandle, WorkerLink> create_gui_channel(std::uint64_t capacity) {
  return GuiLinkAccess::create(capacity);
}

tide_link::Status<GuiSendError> send_gui_command(GuiHandle& handle, GuiCommand command) {
  return GuiLinkAccess::channel(handle).try_send(std::move(command));
}

// Empties the slot, so a second call gives nullopt until the worker publishes again.
std::optional<GuiSnapshot> take_latest_snapshot(GuiHandle& handle) {
  return GuiLinkAccess::slot(handle).take();
}

tide_link::Result<GuiCommand, GuiRecvError> recv_gui_command(WorkerLink& link) {
  return GuiLinkAccess::channel(link).try_recv();
}

// Replaces a snapshot the GUI has not taken yet, so a slow reader skips states instead of queueing
// them.
void publish_snapshot(WorkerLink& link, GuiSnapshot snapshot) {
  GuiLinkAccess::slot(link).publish(std::move(snapshot));
}

}  // namespace kestrune_client
