/*
 * Holds the part of a link that is the same for every stream type: budgeted reading, the send
 * queue and the rules for ending. Completion handlers put frames into a queue and cancel a timer
 * to wake wait_for_frame, while pump lets code outside a coroutine drive the io_context. At most
 * one read, one write and one ping are in flight, each guarded by a flag. The error that ends the
 * connection is the last frame queued. WebSocketLink forwards to the core and detaches it when
 * dropped.
 */
#include "tide_link/connection/websocket_link.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>

#include "error_mapping.h"
#include "socket_log.h"
#include "websocket_link_core.h"

namespace tide_link {
namespace {

namespace asio = boost::asio;

ClientError websocket_client_error(WebSocketError error) {
  return ClientError{ClientError::WebSocket{std::move(error)}};
}

}  // namespace

WebSocketLink::Core::Core(asio::any_io_executor executor, StreamKind kind,
                          std::shared_ptr<const TlsClientConfig> tls, ReceivedBytesCounter received)
    : io_context_(nullptr),
      kind_(kind),
      tls_(std::move(tls)),
      received_(std::move(received)),
      frame_signal_(executor) {
  // The target is null for any other executor type; pump then only starts a read and leaves
  // running the handlers to the executor's owner.
  if (auto* io_executor = executor.target<asio::io_context::executor_type>()) {
    io_context_ = &io_executor->context();
  }
}

bool WebSocketLink::Core::budget_left() const {
  // Tested before a read starts, so the read that uses up the byte budget may go past it.
  return frames_this_poll_ < kMaxFramesPerPoll && bytes_this_poll_ < kMaxBytesPerPoll;
}

void WebSocketLink::Core::arm_read() {
  if (reading_ || ended_ || detached_ || !budget_left()) return;
  reading_ = true;
  start_read();
}

void WebSocketLink::Core::pump() {
  frames_this_poll_ = 0;
  bytes_this_poll_ = 0;
  arm_read();
  // Inside one of the context's own handlers, polling would nest; the loop already running
  // delivers the read instead.
  if (io_context_ == nullptr || io_context_->get_executor().running_in_this_thread()) return;
  // A context that has run out of work stays stopped, and poll would run nothing until it is
  // restarted.
  if (io_context_->stopped()) io_context_->restart();
  io_context_->poll();
}

// The error goes behind frames already received, so the reader gets those first. With three texts
// queued and the first being written, only that first one stays.
void WebSocketLink::Core::end_with(ClientError error) {
  ended_ = true;
  frames_.push_back(std::move(error));
  // The WebSocket layer copies a message larger than its write buffer in pieces, so the one in
  // flight must stay until its write handler has run; the ones behind it are never written.
  outgoing_.erase(writing_ ? std::next(outgoing_.begin()) : outgoing_.begin(), outgoing_.end());
  frame_signal_.cancel();
}

void WebSocketLink::Core::count_message_bytes(std::size_t bytes) {
  received_->message_bytes += bytes;
  bytes_this_poll_ += bytes;
}

void WebSocketLink::Core::on_read_piece(std::size_t bytes) {
  reading_ = false;
  if (ended_) return;
  count_message_bytes(bytes);
  arm_read();
  // A budget spent part-way through a message: a waiter must start the next one itself.
  if (!reading_) frame_signal_.cancel();
}

void WebSocketLink::Core::on_read(const boost::system::error_code& ec, std::size_t bytes, bool text,
                                  std::string payload) {
  reading_ = false;
  if (ended_) return;
  if (ec) {
    WebSocketError error = websocket_error_from(ec);
    if (error.kind == WebSocketError::Kind::ConnectionClosed) {
      on_close_frame();  // normally reported already when the frame came in
      return;
    }
    log(LogLevel::Debug, kSocketLogTarget, "--> [error] {}", to_string(error));
    end_with(websocket_client_error(std::move(error)));
    return;
  }
  ++frames_received_;
  ++frames_this_poll_;
  count_message_bytes(bytes);
  if (text) {
    log(LogLevel::Debug, kSocketLogTarget, "--> {}", payload);
    frames_.push_back(std::move(payload));
  } else {
    // A binary message is queued as an error but does not end the connection; reading goes on
    // below.
    frames_.push_back(ClientError{ClientError::Protocol{ProtocolError{
        ProtocolError::BinaryMessage{std::vector<std::uint8_t>(payload.begin(), payload.end())}}}});
  }
  frame_signal_.cancel();
  arm_read();
}

void WebSocketLink::Core::on_close_frame() {
  if (ended_) return;
  log(LogLevel::Debug, kSocketLogTarget, "--> [closed]");
  end_with(websocket_client_error({WebSocketError::Kind::ConnectionClosed, {}}));
}

Status<ClientError> WebSocketLink::Core::send_text(std::string text) {
  if (ended_ || detached_) {
    return Err(websocket_client_error({WebSocketError::Kind::AlreadyClosed, {}}));
  }
  // The text must sit in the queue before the write starts, as the write refers to its memory
  // until it completes. Adding to the end of a deque leaves references to its elements valid.
  outgoing_.push_back(std::move(text));
  if (!writing_) {
    writing_ = true;
    start_write(outgoing_.front());
  }
  return ok_status();
}

void WebSocketLink::Core::on_write(const boost::system::error_code& ec) {
  writing_ = false;
  // Comes before the ended_ check so that the text end_with kept for the write in flight is
  // released as well.
  outgoing_.pop_front();
  if (ended_) return;
  if (ec) {
    end_with(websocket_client_error(websocket_error_from(ec)));
    return;
  }
  if (!outgoing_.empty()) {
    writing_ = true;
    start_write(outgoing_.front());
  }
}

Status<ClientError> WebSocketLink::Core::send_ping() {
  if (ended_ || detached_) {
    return Err(websocket_client_error({WebSocketError::Kind::AlreadyClosed, {}}));
  }
  // A ping requested while another is in flight is merged with it and still reports success.
  if (!pinging_) {
    pinging_ = true;
    start_ping();
  }
  return ok_status();
}

void WebSocketLink::Core::on_ping_sent(const boost::system::error_code& ec) {
  pinging_ = false;
  if (ended_ || !ec) return;
  end_with(websocket_client_error(websocket_error_from(ec)));
}

void WebSocketLink::Core::end_as_timed_out() {
  if (ended_ || detached_) return;
  log(LogLevel::Debug, kSocketLogTarget, "--> [timed out]");
  // Ending comes before closing TCP: the read that the close aborts then finds ended_ set, and the
  // timeout stays the only error queued.
  end_with(websocket_client_error(websocket_error_from(boost::beast::error::timeout)));
  close_tcp();
}

void WebSocketLink::Core::detach() {
  if (detached_) return;
  // Set before the close, so that handlers completing because of it return without touching the
  // state.
  detached_ = true;
  frame_signal_.cancel();
  close_tcp();
}

// Holds the core by value, which keeps it alive if the link goes away during the wait. After a
// detach it returns even with an empty queue.
asio::awaitable<void> WebSocketLink::Core::wait_for_frame(std::shared_ptr<Core> core) {
  while (core->frames_.empty() && !core->detached_) {
    // Waiting with nothing queued: a spent budget must not stall the wait.
    if (!core->reading_ && !core->budget_left()) {
      core->frames_this_poll_ = 0;
      core->bytes_this_poll_ = 0;
    }
    core->arm_read();
    if (core->ended_) co_return;  // cannot happen with an empty queue; guards the loop
    // The timer never runs out by itself and serves as a signal: cancelling it ends the wait, and
    // the loop then checks the queue again.
    core->frame_signal_.expires_at(asio::steady_timer::time_point::max());
    co_await core->frame_signal_.async_wait(asio::as_tuple(asio::use_awaitable));
  }
}

WebSocketLink::WebSocketLink(std::shared_ptr<Core> core) : core_(std::move(core)) {}

WebSocketLink::~WebSocketLink() {
  // The core is null in a link that has been moved from.
  if (core_) core_->detach();
}

WebSocketLink::WebSocketLink(WebSocketLink&&) noexcept = default;

WebSocketLink& WebSocketLink::operator=(WebSocketLink&& other) noexcept {
  if (this != &other) {
    // Replacing the pointer alone would not stop the old connection, because its pending handlers
    // also hold the core.
    if (core_) core_->detach();
    core_ = std::move(other.core_);
  }
  return *this;
}

void WebSocketLink::pump() { core_->pump(); }

// This is the core's own queue: frames must be taken out of it, or wait_for_frame returns at once.
std::deque<IncomingFrame>& WebSocketLink::frames() { return core_->frames(); }

asio::awaitable<void> WebSocketLink::wait_for_frame() { return Core::wait_for_frame(core_); }

Status<ClientError> WebSocketLink::send_text(std::string text) {
  return core_->send_text(std::move(text));
}

Status<ClientError> WebSocketLink::send_ping() { return core_->send_ping(); }

std::uint64_t WebSocketLink::frames_received() const { return core_->frames_received(); }

std::uint64_t WebSocketLink::bytes_received() const { return core_->bytes_received(); }

std::uint64_t WebSocketLink::message_bytes_received() const {
  return core_->message_bytes_received();
}

void WebSocketLink::end_as_timed_out() { core_->end_as_timed_out(); }

StreamKind WebSocketLink::stream_kind() const { return core_->stream_kind(); }

// Turns false as soon as the end is recorded, even if frames are still waiting to be read.
bool WebSocketLink::is_open() const { return core_->is_open(); }

}  // namespace tide_link
