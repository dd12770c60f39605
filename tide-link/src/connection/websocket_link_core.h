#pragma once
// The inside of a WebSocketLink: the read loop with its per-poll budget, the queue of frames to
// send, and the Beast stream for each stream kind. A message is read piece by piece as its bytes
// arrive, so that they count as received data before the message is whole. Handlers hold the core
// alive; once the link is dropped the core is detached and its late handlers do nothing.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "counting_tcp_stream.h"
#include "tide_link/connection/websocket_link.h"

namespace tide_link {

class WebSocketLink::Core : public std::enable_shared_from_this<WebSocketLink::Core> {
 public:
  Core(boost::asio::any_io_executor executor, StreamKind kind,
       std::shared_ptr<const TlsClientConfig> tls, ReceivedBytesCounter received);
  virtual ~Core() = default;

  void pump();
  std::deque<IncomingFrame>& frames() { return frames_; }
  Status<ClientError> send_text(std::string text);
  Status<ClientError> send_ping();
  std::uint64_t frames_received() const { return frames_received_; }
  std::uint64_t bytes_received() const { return received_->count; }
  std::uint64_t message_bytes_received() const { return received_->message_bytes; }
  void end_as_timed_out();
  StreamKind stream_kind() const { return kind_; }
  bool is_open() const { return !ended_; }
  // Stops every handler from touching the link and closes the TCP connection.
  void detach();

  // Waits until frames() is not empty.
  static boost::asio::awaitable<void> wait_for_frame(std::shared_ptr<Core> core);

 protected:
  virtual void start_read() = 0;
  virtual void start_write(const std::string& text) = 0;
  virtual void start_ping() = 0;
  virtual void close_tcp() = 0;

  // Completion of start_read with `bytes` more of a message that is not yet whole.
  void on_read_piece(std::size_t bytes);
  // Completion of start_read: the last `bytes` of a whole message (text or binary), or the
  // read's failure.
  void on_read(const boost::system::error_code& ec, std::size_t bytes, bool text,
               std::string payload);
  void on_write(const boost::system::error_code& ec);
  void on_ping_sent(const boost::system::error_code& ec);
  void on_close_frame();
  // A ping or pong arrived (the WebSocket layer answers pings itself).
  void on_control_frame() { ++frames_received_; }

  bool detached_ = false;

 private:
  void arm_read();
  void count_message_bytes(std::size_t bytes);
  void end_with(ClientError error);
  bool budget_left() const;

  boost::asio::io_context* io_context_;  // null when the executor is not an io_context's
  StreamKind kind_;
  std::shared_ptr<const TlsClientConfig> tls_;  // the TLS stream's context lives here
  ReceivedBytesCounter received_;               // counted by the TCP stream
  boost::asio::steady_timer frame_signal_;
  std::deque<IncomingFrame> frames_;
  std::deque<std::string> outgoing_;
  bool reading_ = false;
  bool writing_ = false;
  bool pinging_ = false;
  bool ended_ = false;
  std::uint64_t frames_received_ = 0;
  std::size_t frames_this_poll_ = 0;
  std::size_t bytes_this_poll_ = 0;
};

// The core over one Beast stream type: the counting TCP stream, bare or under TLS.
template <class NextLayer>
class WebSocketLinkCore final : public WebSocketLink::Core {
 public:
  template <class Stream>
  WebSocketLinkCore(Stream&& next_layer, StreamKind kind,
                    std::shared_ptr<const TlsClientConfig> tls, ReceivedBytesCounter received)
      : Core(next_layer.get_executor(), kind, std::move(tls), std::move(received)),
        websocket_(std::forward<Stream>(next_layer)) {
    // A close frame ends the connection when it arrives, not only once the server has also
    // closed TCP after the closing handshake.
    websocket_.control_callback(
        [this](boost::beast::websocket::frame_type frame_kind, boost::beast::string_view) {
          if (detached_) return;
          if (frame_kind == boost::beast::websocket::frame_type::close) {
            on_close_frame();
          } else {
            on_control_frame();
          }
        });
  }

  boost::beast::websocket::stream<NextLayer>& websocket() { return websocket_; }

 private:
  void start_read() override {
    websocket_.async_read_some(
        buffer_, 0,
        [self = shared_from_this(), this](const boost::system::error_code& ec, std::size_t bytes) {
          if (detached_) return;
          if (!ec && !websocket_.is_message_done()) {
            on_read_piece(bytes);
            return;
          }
          std::string payload = boost::beast::buffers_to_string(buffer_.data());
          buffer_.consume(buffer_.size());
          on_read(ec, bytes, websocket_.got_text(), std::move(payload));
        });
  }

  void start_write(const std::string& text) override {
    websocket_.async_write(
        boost::asio::buffer(text),
        [self = shared_from_this(), this](const boost::system::error_code& ec, std::size_t) {
          if (detached_) return;
          on_write(ec);
        });
  }

  void start_ping() override {
    websocket_.async_ping({},
                          [self = shared_from_this(), this](const boost::system::error_code& ec) {
                            if (detached_) return;
                            on_ping_sent(ec);
                          });
  }

  void close_tcp() override { boost::beast::get_lowest_layer(websocket_).close(); }

  boost::beast::websocket::stream<NextLayer> websocket_;
  boost::beast::flat_buffer buffer_;
};

using PlainLinkCore = WebSocketLinkCore<CountingTcpStream>;
using TlsLinkCore = WebSocketLinkCore<boost::asio::ssl::stream<CountingTcpStream>>;

}  // namespace tide_link
