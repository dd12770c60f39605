#pragma once
// A local WebSocket server for tests of the session client, listening on 127.0.0.1 with a port
// of the system's choice (or a given one) and running on its own thread.
//
// By default it behaves like an Archipelago server's transport: it accepts the upgrade, answers
// a permessage-deflate offer (when enabled) with server_max_window_bits=11, and closes with
// 1009 a client message over 1 MiB. It records the upgrade requests and every frame received,
// counts accepted TCP connections, and lets a test push frames to the newest connection, drop
// it, or misbehave (HTTP 404 on upgrade, plain TCP where TLS is asked, accept and then hang).
//
// A scripted room is built on top through the handlers: on_open runs once per upgraded
// connection, on_text for each text frame; both run on the server thread and answer through
// the Connection they are given.
//
// Every public member may be called from any thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archipelago_test_server/test_certificates.h"

namespace archipelago_test_server {

struct TestServerOptions {
  // The port to listen on; 0 leaves the choice to the system. The constructor throws when the
  // port cannot be bound.
  std::uint16_t port = 0;
  // TLS with this certificate (chain) and key; absent means plain TCP, also for wss:// clients.
  std::optional<TestCertificate> tls;
  // Accept the permessage-deflate offer.
  bool deflate = false;
  // Largest client message; larger ones are answered with close code 1009.
  std::size_t max_client_message_bytes = 1024 * 1024;
  // Answer every upgrade request with HTTP 404 Not Found.
  bool refuse_upgrade_with_404 = false;
  // Accept TCP connections and then never read nor write.
  bool hang_after_accept = false;
};

struct UpgradeRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received

  // The value of the first header named `name` (case-insensitive), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
};

struct ReceivedFrame {
  // Disconnected: the TCP connection ended without a closing handshake. A Ping is answered
  // with a pong by the server as it reads.
  enum class Kind { Text, Binary, Pong, Close, Disconnected, Ping };
  Kind kind;
  std::string payload;  // for Close: the reason text
  int close_code = 0;   // for Close
};

// One upgraded connection, as the handlers see it. Used only on the server thread.
class Connection {
 public:
  virtual ~Connection() = default;
  virtual void send_text(std::string text) = 0;
  virtual void send_binary(std::string bytes) = 0;
  virtual void send_ping(std::string payload) = 0;
  virtual void send_close(int code, std::string reason) = 0;
  // Bytes written as they are onto the stream (below the WebSocket layer, above TLS).
  virtual void send_raw(std::string bytes) = 0;
  // Closes the TCP connection without a closing handshake.
  virtual void drop() = 0;
};

class TestServer {
 public:
  using OpenHandler = std::function<void(Connection&)>;
  using TextHandler = std::function<void(Connection&, const std::string& text)>;

  explicit TestServer(TestServerOptions options = {});
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // Replaces the handlers (null ones: none). Install before clients connect. Once it returns,
  // the previous handlers are not running and are never called again, so their owner may go.
  void set_handlers(OpenHandler on_open, TextHandler on_text);

  std::uint16_t port() const;
  // "ws://127.0.0.1:{port}" or "wss://..."; `host` replaces 127.0.0.1.
  std::string url(std::string_view scheme = "ws", std::string_view host = "127.0.0.1") const;

  std::size_t accept_count() const;
  std::vector<UpgradeRequest> upgrade_requests() const;
  std::vector<ReceivedFrame> received_frames() const;
  // The text frames received, in order.
  std::vector<std::string> received_texts() const;
  // Connections upgraded to WebSocket so far.
  std::size_t upgraded_count() const;
  // TCP connections that ended before an upgrade (a failed TLS handshake or HTTP request).
  std::size_t failed_handshake_count() const;

  // Pushes to the newest upgraded connection (the client may see the upgrade before the server
  // has finished it: pushes made before the first upgrade wait for it). Queued in order and
  // written on the server thread; wait_until_sent() waits for the queue to be written. To push
  // to a later connection, first wait until upgraded_count() has grown.
  void send_text(std::string text);
  void send_binary(std::string bytes);
  void send_ping(std::string payload);
  void send_close(int code, std::string reason);
  void send_raw(std::string bytes);
  void drop_connection();
  bool wait_until_sent(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Writes `bytes` as they are onto the newest connection that hang_after_accept holds, which
  // is otherwise never read nor written: a TLS or HTTP answer made by hand, a piece at a time.
  // Does nothing before such a connection is accepted (wait for accept_count() first).
  void send_raw_to_hung_connection(std::string bytes);

  // Holds the server thread from the moment pause() returns until resume(): nothing is read,
  // written or answered (pings included), as on a network path that has gone dead. Returns
  // false when the thread could not be held in time. The destructor resumes a paused server.
  bool pause(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void resume();

  // Waits until `condition` holds (checked whenever the server records something) or the timeout
  // passes; returns whether it holds.
  bool wait_until(const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // A raw, unmasked server frame (FIN set) with `opcode` and `payload`.
  static std::string encode_frame(std::uint8_t opcode, std::string_view payload);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace archipelago_test_server
