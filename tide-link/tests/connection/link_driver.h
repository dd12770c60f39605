#pragma once
// Runs the client side of connection tests on the test's thread: opens a link on a private
// io_context and pumps it until a condition holds, each wait bounded by a deadline.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "tide_link/connection/websocket_link.h"

namespace tide_link::testing {

using namespace std::chrono_literals;

// Answers every host with fixed addresses; remembers what it was asked.
class FixedResolver final : public TcpResolver {
 public:
  explicit FixedResolver(std::vector<boost::asio::ip::tcp::endpoint> endpoints)
      : endpoints_(std::move(endpoints)) {}
  explicit FixedResolver(IoError failure) : failure_(std::move(failure)) {}

  boost::asio::awaitable<Result<std::vector<boost::asio::ip::tcp::endpoint>, IoError>> resolve(
      std::string host, std::uint16_t port) override {
    asked_host = host;
    asked_port = port;
    if (failure_) co_return Err(*failure_);
    co_return endpoints_;
  }

  std::string asked_host;
  std::uint16_t asked_port = 0;

 private:
  std::vector<boost::asio::ip::tcp::endpoint> endpoints_;
  std::optional<IoError> failure_;
};

inline boost::asio::ip::tcp::endpoint loopback(std::uint16_t port) {
  return {boost::asio::ip::make_address("127.0.0.1"), port};
}

// A loopback port with nothing listening on it (bound once, then released).
inline std::uint16_t unused_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, loopback(0));
  return acceptor.local_endpoint().port();
}

class LinkDriver {
 public:
  // Runs the client's io_context until `done` holds or the deadline passes.
  bool run_until(const std::function<bool()>& done, std::chrono::seconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (io.stopped()) io.restart();
      io.run_one_for(20ms);
    }
    return true;
  }

  // Runs `task` on the io_context to completion; nullopt when it did not finish in time.
  template <class T>
  std::optional<T> complete(boost::asio::awaitable<T> task) {
    std::optional<T> result;
    boost::asio::co_spawn(
        io,
        [&result, task = std::move(task)]() mutable -> boost::asio::awaitable<void> {
          result.emplace(co_await std::move(task));
        },
        boost::asio::detached);
    if (!run_until([&] { return result.has_value(); })) return std::nullopt;
    return result;
  }

  // Opens a link; nullopt when the open did not finish in time.
  std::optional<Result<WebSocketLink, ClientError>> open(
      std::string url, std::shared_ptr<const TlsClientConfig> tls = nullptr,
      std::shared_ptr<TcpResolver> resolver = nullptr) {
    return complete(open_websocket_link(std::move(url), std::move(tls), std::move(resolver)));
  }

  // Pumps `link` until `done` holds or the deadline passes, waiting for I/O in between.
  bool pump_until(WebSocketLink& link, const std::function<bool()>& done,
                  std::chrono::seconds timeout = 20s) {
    return run_until(
        [&] {
          link.pump();
          return done();
        },
        timeout);
  }

  boost::asio::io_context io;
};

}  // namespace tide_link::testing
