/*
 * Runs a WebSocket server on one background thread that executes the io_context; connections,
 * handlers and write queues are touched there. Public calls either post work to that thread or
 * copy records out under a mutex. An accepted socket passes through an optional TLS handshake, the
 * HTTP request and the upgrade, and then loops reading frames, while writes leave a queue one at a
 * time. Each recorded change raises a version number and wakes waiting tests. Pausing parks the
 * server thread inside a posted task, so shutdown has to lift the pause first.
 */
#include "archipelago_test_server/test_server.h"

#include <strings.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <future>
#include <thread>
#include <utility>

namespace archipelago_test_server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;

std::optional<std::string> UpgradeRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // The sizes are compared first because strncasecmp looks at no more than name.size()
    // characters; otherwise "Host" would match a longer name that begins with it.
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) {
      return value;
    }
  }
  return std::nullopt;
}

// What connections share with the server: the records and the handlers.
class TestServer::Impl {
 public:
  explicit Impl(TestServerOptions server_options);
  ~Impl();

  // Applies a change to the records and wakes the waiters. The change runs with the mutex held, so
  // it must not call record() or a locking accessor itself.
  void record(const std::function<void()>& change) {
    {
      std::lock_guard lock(mutex);
      change();
      ++version;
    }
    changed.notify_all();
  }
  void push(std::function<void(Connection&)> action);

  TestServerOptions options;
  // Server-thread state; the io_context outlives everything that uses it.
  asio::io_context io;
  // Keeps io.run() from returning when no operation is pending.
  asio::executor_work_guard<asio::io_context::executor_type> work;
  std::optional<asio::ssl::context> tls_context;
  tcp::acceptor acceptor;
  // Sockets are kept here merely to stay open; destroying one would close its connection.
  std::vector<tcp::socket> hung;
  // Null until the first upgrade, then the latest upgraded connection, even after that one has
  // ended.
  std::shared_ptr<Connection> newest;
  // Pushes made before the first upgrade, delivered to it.
  std::vector<std::function<void(Connection&)>> early_pushes;
  // Read and replaced on the server thread, which is why the handlers need no lock.
  OpenHandler on_open;
  TextHandler on_text;
  // Set before the server thread starts and not changed afterwards, so it is read without the
  // mutex.
  std::uint16_t port = 0;
  std::thread thread;

  // Records, under the mutex.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  // Counts calls of record(); wait_until() compares it to notice a change that fell between its
  // check and its wait.
  std::uint64_t version = 0;
  std::size_t accepts = 0;
  std::size_t failed_handshakes = 0;
  // Raised in push() on the caller's thread and lowered once the action has finished, so it
  // includes pushes still waiting for an upgrade.
  std::size_t pending_pushes = 0;
  std::size_t upgraded = 0;
  std::vector<UpgradeRequest> upgrades;
  std::vector<ReceivedFrame> frames;

  // pause() and resume(), under their own mutex: the held server thread waits on it.
  std::mutex hold_mutex;
  std::condition_variable hold_changed;
  // What the test asks for, while `held` is the server thread's confirmation that it has stopped.
  bool hold_wanted = false;
  bool held = false;

 private:
  void accept_next();
};

namespace {

// One connection over a stream type (tcp::socket or ssl::stream<tcp::socket>): the HTTP
// upgrade, the read loop, and one write at a time from the queue of pushes.
template <class NextLayer>
class ServerConnection final : public Connection,
                               public std::enable_shared_from_this<ServerConnection<NextLayer>> {
 public:
  ServerConnection(TestServer::Impl& server, NextLayer&& stream)
      : server_(server), ws_(std::move(stream)) {}

  void start() {
    // The request is read as plain HTTP first, so that it can be recorded and refused before any
    // WebSocket handshake. The captured pointer keeps the connection alive during the read, as in
    // the other operations here.
    http::async_read(ws_.next_layer(), buffer_, request_,
                     [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                       self->on_request(ec);
                     });
  }

  void send_text(std::string text) override { enqueue({Action::Text, std::move(text), 0}); }
  void send_binary(std::string bytes) override { enqueue({Action::Binary, std::move(bytes), 0}); }
  void send_ping(std::string payload) override { enqueue({Action::Ping, std::move(payload), 0}); }
  void send_close(int code, std::string reason) override {
    enqueue({Action::Close, std::move(reason), code});
  }
  void send_raw(std::string bytes) override { enqueue({Action::Raw, std::move(bytes), 0}); }
  void drop() override { enqueue({Action::Drop, {}, 0}); }

  // Marks the next queued action as one a test pushed (counted until written).
  void count_next_as_push() { ++counted_; }

 private:
  // The payload is the text, the bytes or the close reason, depending on the kind; the code
  // matters for Close alone.
  struct Action {
    enum Kind { Text, Binary, Ping, Close, Raw, Drop } kind;
    std::string payload;
    int code;
  };

  void on_request(beast::error_code ec) {
    if (ec) {
      server_.record([&] { ++server_.failed_handshakes; });
      close_tcp();
      return;
    }
    UpgradeRequest upgrade{
        std::string(request_.method_string()), std::string(request_.target()), {}};
    for (const auto& field : request_) {
      upgrade.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    server_.record([&] { server_.upgrades.push_back(upgrade); });

    if (server_.options.refuse_upgrade_with_404) {
      // The write refers to the response without copying it, so the completion handler shares its
      // ownership.
      auto response = std::make_shared<http::response<http::string_body>>(http::status::not_found,
                                                                          request_.version());
      response->set(http::field::content_type, "text/plain");
      response->body() = "not found";
      response->prepare_payload();
      http::async_write(ws_.next_layer(), *response,
                        [self = this->shared_from_this(), response](
                            beast::error_code, std::size_t) { self->close_tcp(); });
      return;
    }

    // These options must be set before async_accept(), which negotiates the extension with the
    // client.
    websocket::permessage_deflate deflate;
    deflate.server_enable = server_.options.deflate;
    deflate.server_max_window_bits = 11;
    ws_.set_option(deflate);
    ws_.read_message_max(server_.options.max_client_message_bytes);
    // Sends each message as a single frame.
    ws_.auto_fragment(false);
    // Captures a bare `this` because the stream that stores the callback is a member; a shared
    // pointer would keep the connection alive through itself. Close frames are skipped here since
    // on_read() records them with code and reason.
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      if (kind == websocket::frame_type::close) return;
      const auto recorded = kind == websocket::frame_type::pong ? ReceivedFrame::Kind::Pong
                                                                : ReceivedFrame::Kind::Ping;
      server_.record([&] { server_.frames.push_back({recorded, std::string(payload), 0}); });
    });
    ws_.async_accept(request_, [self = this->shared_from_this()](beast::error_code accept_ec) {
      self->on_accept(accept_ec);
    });
  }

  void on_accept(beast::error_code ec) {
    if (ec) {
      server_.record([&] { ++server_.failed_handshakes; });
      close_tcp();
      return;
    }
    upgraded_ = true;
    // Set before the upgrade is counted, so a test that has seen upgraded_count() grow pushes to
    // this connection.
    server_.newest = this->shared_from_this();
    server_.record([&] { ++server_.upgraded; });
    // Runs before the early pushes are delivered, so what the handler sends at opening goes out
    // ahead of them.
    if (server_.on_open) server_.on_open(*this);
    read();
    // These were already counted in push(), so each is marked again to be subtracted when written.
    // The exchange empties the list, and later connections do not get them.
    for (auto& action : std::exchange(server_.early_pushes, {})) {
      count_next_as_push();
      action(*this);
    }
  }

  void read() {
    ws_.async_read(read_buffer_, [self = this->shared_from_this()](
                                     beast::error_code ec, std::size_t) { self->on_read(ec); });
  }

  void on_read(beast::error_code ec) {
    if (ec) {
      if (ec == websocket::error::closed) {
        const auto reason = ws_.reason();
        server_.record([&] {
          server_.frames.push_back({ReceivedFrame::Kind::Close, std::string(reason.reason.c_str()),
                                    static_cast<int>(reason.code)});
        });
      } else {
        // Any read error other than a completed closing handshake ends up here, including the one
        // caused by close_tcp().
        server_.record([&] {
          server_.frames.push_back({ReceivedFrame::Kind::Disconnected, {}, 0});
        });
      }
      // Returning without another read() ends the loop; the connection then lives as long as a
      // pending operation or `newest` refers to it.
      return;
    }
    const bool text = ws_.got_text();
    std::string payload = beast::buffers_to_string(read_buffer_.data());
    // Reads append to this buffer, so without emptying it the next message would begin with this
    // one.
    read_buffer_.consume(read_buffer_.size());
    server_.record([&] {
      server_.frames.push_back(
          {text ? ReceivedFrame::Kind::Text : ReceivedFrame::Kind::Binary, payload, 0});
    });
    // Called after the frame is recorded and with the mutex released, so the handler may use the
    // server's accessors. The next read starts when it has returned, which keeps a connection's
    // messages in order.
    if (text && server_.on_text) server_.on_text(*this, payload);
    read();
  }

  // Adds one entry to each of two queues, which must stay in step: the action, and whether it came
  // from a test. A push marks itself just before sending and gets true; a handler's answer gets
  // false.
  void enqueue(Action action) {
    action_counted_.push_back(counted_ > 0);
    if (counted_ > 0) --counted_;
    actions_.push_back(std::move(action));
    // While a write is running, finish_action() picks up the new entry instead.
    if (!writing_) write_next();
  }

  // Starts the next queued action, with no other in progress, because writes on one stream must
  // not overlap.
  void write_next() {
    if (actions_.empty()) {
      writing_ = false;
      return;
    }
    writing_ = true;
    // Buffers refer to the payload without copying it; `done` holds this pointer until the write
    // has completed.
    auto action = std::make_shared<Action>(std::move(actions_.front()));
    actions_.pop_front();
    // Accepts whatever arguments the operation passes, or none from post(). Errors are ignored, so
    // a failed write still counts as finished and does not block the queue.
    auto done = [self = this->shared_from_this(), action](auto&&...) { self->finish_action(); };
    switch (action->kind) {
      case Action::Text:
        ws_.text(true);
        ws_.async_write(asio::buffer(action->payload), done);
        break;
      case Action::Binary:
        ws_.binary(true);
        ws_.async_write(asio::buffer(action->payload), done);
        break;
      case Action::Ping:
        ws_.async_ping(websocket::ping_data(action->payload.c_str()), done);
        break;
      case Action::Close:
        ws_.async_close(websocket::close_reason(static_cast<websocket::close_code>(action->code),
                                                action->payload.c_str()),
                        done);
        break;
      case Action::Raw:
        asio::async_write(ws_.next_layer(), asio::buffer(action->payload), done);
        break;
      case Action::Drop:
        close_tcp();
        // Posted like the completion of a real write; calling it directly would nest write_next()
        // inside itself.
        asio::post(ws_.get_executor(), done);
        break;
    }
  }

  // The front entry belongs to the action just completed, since actions finish in the order they
  // were queued.
  void finish_action() {
    const bool counted = action_counted_.front();
    action_counted_.pop_front();
    if (counted) server_.record([&] { --server_.pending_pushes; });
    write_next();
  }

  void close_tcp() {
    beast::error_code ignored;
    // Reaches the TCP socket below WebSocket and TLS, so neither layer says goodbye to the client.
    beast::get_lowest_layer(ws_).close(ignored);
  }

  TestServer::Impl& server_;
  websocket::stream<NextLayer> ws_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  beast::flat_buffer read_buffer_;
  std::deque<Action> actions_;
  std::deque<bool> action_counted_;
  int counted_ = 0;
  bool writing_ = false;
  bool upgraded_ = false;
};

using PlainConnection = ServerConnection<tcp::socket>;
using TlsConnection = ServerConnection<asio::ssl::stream<tcp::socket>>;

// C must be the connection's real type, as the cast is unchecked. The mark and the action run back
// to back so that the mark meets its own action.
template <class C>
void push_to(Connection& connection, const std::function<void(Connection&)>& action) {
  static_cast<C&>(connection).count_next_as_push();
  action(connection);
}

}  // namespace

// The acceptor binds and listens while the members are built, so a port in use throws before any
// thread exists. The thread starts last because it uses everything set up before it.
TestServer::Impl::Impl(TestServerOptions server_options)
    : options(std::move(server_options)),
      work(asio::make_work_guard(io)),
      acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), options.port)) {
  // Asks the socket, since a requested port of 0 is replaced by the system's choice.
  port = acceptor.local_endpoint().port();
  if (options.tls) {
    tls_context.emplace(asio::ssl::context::tls_server);
    tls_context->use_certificate_chain(asio::buffer(options.tls->certificate_pem));
    tls_context->use_private_key(asio::buffer(options.tls->private_key_pem),
                                 asio::ssl::context::pem);
  }
  accept_next();
  thread = std::thread([this] { io.run(); });
}

TestServer::Impl::~Impl() {
  {
    std::lock_guard lock(hold_mutex);
    // A paused server thread could not run the shutdown task posted below, and join() would wait
    // forever.
    hold_wanted = false;
  }
  hold_changed.notify_all();
  // Sockets and connections belong to the server thread, so they are closed there; stop() then
  // makes run() return without waiting for outstanding operations.
  asio::post(io, [this] {
    beast::error_code ignored;
    acceptor.close(ignored);
    hung.clear();
    if (newest) newest->drop();
    newest.reset();
    work.reset();
    io.stop();
  });
  thread.join();
}

// Keeps one accept pending and renews it after each connection; starting a connection does not
// wait for it, so several can be open at once.
void TestServer::Impl::accept_next() {
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec) return;  // the acceptor was closed
    record([&] { ++accepts; });
    if (options.hang_after_accept) {
      hung.push_back(std::move(socket));
    } else if (tls_context) {
      // Shared so that the stream stays in place until the handshake ends; on failure the last
      // reference goes and the socket closes.
      auto stream =
          std::make_shared<asio::ssl::stream<tcp::socket>>(std::move(socket), *tls_context);
      stream->async_handshake(asio::ssl::stream_base::server,
                              [this, stream](beast::error_code handshake_ec) {
                                if (handshake_ec) {
                                  record([&] { ++failed_handshakes; });
                                  return;
                                }
                                std::make_shared<TlsConnection>(*this, std::move(*stream))->start();
                              });
    } else {
      std::make_shared<PlainConnection>(*this, std::move(socket))->start();
    }
    accept_next();
  });
}

void TestServer::Impl::push(std::function<void(Connection&)> action) {
  {
    std::lock_guard lock(mutex);
    // Counted before posting, so wait_until_sent() called straight after a send already sees the
    // push.
    ++pending_pushes;
  }
  asio::post(io, [this, action = std::move(action)] {
    if (!newest) {
      early_pushes.push_back(action);
      return;
    }
    // All connections of one server have the same type, decided by whether it has a TLS context.
    if (tls_context) {
      push_to<TlsConnection>(*newest, action);
    } else {
      push_to<PlainConnection>(*newest, action);
    }
  });
}

TestServer::TestServer(TestServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

TestServer::~TestServer() = default;

void TestServer::set_handlers(OpenHandler on_open, TextHandler on_text) {
  Impl* impl = impl_.get();
  auto install = [impl, &on_open, &on_text] {
    impl->on_open = std::move(on_open);
    impl->on_text = std::move(on_text);
  };
  // Called from a handler, posting and then waiting would block the very thread that has to do the
  // work.
  if (impl->io.get_executor().running_in_this_thread()) {
    install();
    return;
  }
  // Installed on the server thread before returning: once this returns, the old handlers are
  // neither running nor called again.
  std::promise<void> installed;
  // Capturing by reference works because this function waits for the task. From another thread it
  // therefore also waits while the server is paused.
  asio::post(impl->io, [&] {
    install();
    installed.set_value();
  });
  installed.get_future().wait();
}

std::uint16_t TestServer::port() const { return impl_->port; }

std::string TestServer::url(std::string_view scheme, std::string_view host) const {
  return std::string(scheme) + "://" + std::string(host) + ":" + std::to_string(impl_->port);
}

std::size_t TestServer::accept_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->accepts;
}

std::vector<UpgradeRequest> TestServer::upgrade_requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->upgrades;
}

// Copies under the lock, like the other accessors, so the caller can inspect the result while the
// server goes on recording.
std::vector<ReceivedFrame> TestServer::received_frames() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->frames;
}

std::vector<std::string> TestServer::received_texts() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::string> texts;
  for (const ReceivedFrame& frame : impl_->frames) {
    if (frame.kind == ReceivedFrame::Kind::Text) texts.push_back(frame.payload);
  }
  return texts;
}

std::size_t TestServer::upgraded_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->upgraded;
}

std::size_t TestServer::failed_handshake_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->failed_handshakes;
}

void TestServer::send_text(std::string text) {
  // The closure owns the payload because it runs after this call has returned; the other pushes do
  // the same.
  impl_->push([text = std::move(text)](Connection& c) { c.send_text(text); });
}
void TestServer::send_binary(std::string bytes) {
  impl_->push([bytes = std::move(bytes)](Connection& c) { c.send_binary(bytes); });
}
void TestServer::send_ping(std::string payload) {
  impl_->push([payload = std::move(payload)](Connection& c) { c.send_ping(payload); });
}
void TestServer::send_close(int code, std::string reason) {
  impl_->push([code, reason = std::move(reason)](Connection& c) { c.send_close(code, reason); });
}
void TestServer::send_raw(std::string bytes) {
  impl_->push([bytes = std::move(bytes)](Connection& c) { c.send_raw(bytes); });
}
void TestServer::drop_connection() {
  impl_->push([](Connection& c) { c.drop(); });
}

void TestServer::send_raw_to_hung_connection(std::string bytes) {
  Impl* impl = impl_.get();
  asio::post(impl->io, [impl, bytes = std::move(bytes)] {
    if (impl->hung.empty()) return;
    beast::error_code ignored;
    // A blocking write on the server thread, to the latest socket held; errors are dropped.
    asio::write(impl->hung.back(), asio::buffer(bytes), ignored);
  });
}

bool TestServer::wait_until_sent(std::chrono::milliseconds timeout) {
  std::unique_lock lock(impl_->mutex);
  // Returns false on timeout, which is also the outcome if pushes are waiting and no client ever
  // upgrades.
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->pending_pushes == 0; });
}

// Posts a task that occupies the server thread until resume(), and waits for it to report. After a
// timeout the request stands: the task still holds the thread once it gets its turn, unless
// resume() is called.
bool TestServer::pause(std::chrono::milliseconds timeout) {
  Impl* impl = impl_.get();
  std::unique_lock lock(impl->hold_mutex);
  // A pause is already requested, so no second task is posted; this call just waits for the first
  // to take hold.
  if (impl->hold_wanted)
    return impl->hold_changed.wait_for(lock, timeout, [impl] { return impl->held; });
  impl->hold_wanted = true;
  asio::post(impl->io, [impl] {
    std::unique_lock held_lock(impl->hold_mutex);
    impl->held = true;
    impl->hold_changed.notify_all();
    // Waiting releases hold_mutex, which lets resume() and the destructor clear the request.
    impl->hold_changed.wait(held_lock, [impl] { return !impl->hold_wanted; });
    impl->held = false;
  });
  return impl->hold_changed.wait_for(lock, timeout, [impl] { return impl->held; });
}

void TestServer::resume() {
  {
    std::lock_guard lock(impl_->hold_mutex);
    impl_->hold_wanted = false;
  }
  impl_->hold_changed.notify_all();
}

bool TestServer::wait_until(const std::function<bool()>& condition,
                            std::chrono::milliseconds timeout) const {
  // A fixed deadline, so repeated wake-ups do not extend the timeout.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::uint64_t seen;
    {
      std::lock_guard lock(impl_->mutex);
      // Taken before the condition is checked: if it is 7 and a frame arrives during the check,
      // the version is 8 and the wait below ends at once.
      seen = impl_->version;
    }
    // Called without the mutex because conditions typically use accessors that lock it.
    if (condition()) return true;
    std::unique_lock lock(impl_->mutex);
    if (!impl_->changed.wait_until(lock, deadline, [&] { return impl_->version != seen; })) {
      lock.unlock();
      // One last check when time runs out, again with the mutex released.
      return condition();
    }
  }
}

std::string TestServer::encode_frame(std::uint8_t opcode, std::string_view payload) {
  std::string frame;
  // The top bit marks a complete message, so opcode 1 gives 0x81. The opcode must fit in four
  // bits.
  frame.push_back(static_cast<char>(0x80 | opcode));
  const std::size_t size = payload.size();
  // Sizes up to 125 fit in the length byte itself, whose clear top bit means unmasked.
  if (size < 126) {
    frame.push_back(static_cast<char>(size));
  } else if (size <= 0xffff) {
    // The value 126 announces a 16-bit big-endian length: 300 bytes become 126, 0x01, 0x2C.
    frame.push_back(static_cast<char>(126));
    frame.push_back(static_cast<char>((size >> 8) & 0xff));
    frame.push_back(static_cast<char>(size & 0xff));
  } else {
    // The value 127 announces a 64-bit length, highest byte first; 70000 ends in 0x01, 0x11, 0x70
    // after five zero bytes.
    frame.push_back(static_cast<char>(127));
    for (int shift = 56; shift >= 0; shift -= 8) {
      frame.push_back(static_cast<char>((static_cast<std::uint64_t>(size) >> shift) & 0xff));
    }
  }
  frame.append(payload);
  return frame;
}

}  // namespace archipelago_test_server
