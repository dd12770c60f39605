/*
 * Opens TCP connections to a host given as a name or an address literal. connect_tcp_any turns the
 * host into endpoints, asking the TcpResolver only for names, and passes them to
 * connect_tcp_endpoint one after another until one connects. Name lookups block, so
 * ThreadedResolver hands them to run_lookup instead of calling them in the coroutine. Failures
 * travel as IoError results.
 */
#include "tide_link/connection/tcp_connect.h"

#include <fmt/format.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <optional>

#include "error_mapping.h"
#include "socket_log.h"
#include "tide_link/util/blocking_work.h"

namespace tide_link {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
// Delivers the error code as a value in a tuple; plain use_awaitable would throw it as an
// exception.
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

// The lookup thread's job owns the lookup, as it may outlive the resolver.
auto lookup_job(std::shared_ptr<BlockingLookup> lookup, std::string host, std::uint16_t port) {
  return
      [lookup = std::move(lookup), host = std::move(host), port] { return (*lookup)(host, port); };
}

// Wraps an error that is already known in an awaitable, because resolve is no coroutine itself and
// must return one in every case.
asio::awaitable<Result<Addresses, IoError>> refused_lookup(IoError error) {
  co_return Err(std::move(error));
}

class ThreadedResolver final : public TcpResolver {
 public:
  explicit ThreadedResolver(BlockingLookup lookup)
      : lookup_(std::make_shared<BlockingLookup>(std::move(lookup))) {}

  asio::awaitable<Result<Addresses, IoError>> resolve(std::string host,
                                                      std::uint16_t port) override {
    // Runs as soon as resolve is called, not when its result is awaited. The job takes a copy of
    // the host, which is still needed for the message below.
    auto started = run_lookup(lookup_job(lookup_, host, port));
    if (started) return std::move(*started);
    return refused_lookup(
        IoError{IoError::Kind::Other, fmt::format("cannot look up {}: {}", host, started.error())});
  }

 private:
  std::shared_ptr<BlockingLookup> lookup_;
};

// getaddrinfo on the calling thread: Asio's synchronous resolve starts no thread of its own.
Result<Addresses, IoError> system_lookup(const std::string& host, std::uint16_t port) {
  asio::io_context local;
  tcp::resolver resolver(local);
  boost::system::error_code ec;
  // The port is passed as digits, and numeric_service keeps it from being looked up as a service
  // name.
  const auto results =
      resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, ec);
  if (ec) {
    return Err(
        IoError{IoError::Kind::Other, "failed to look up address information: " + ec.message()});
  }
  Addresses endpoints;
  // Keeps the order of the lookup's results, which is the order in which connect_tcp_any tries
  // them.
  for (const auto& entry : results) endpoints.push_back(entry.endpoint());
  return endpoints;
}

}  // namespace

std::shared_ptr<TcpResolver> threaded_resolver(BlockingLookup lookup) {
  return std::make_shared<ThreadedResolver>(std::move(lookup));
}

std::shared_ptr<TcpResolver> system_resolver() { return threaded_resolver(system_lookup); }

asio::awaitable<Result<TcpConnection, IoError>> connect_tcp_endpoint(tcp::endpoint endpoint) {
  // The socket uses the executor of the awaiting coroutine, and is closed with this frame if the
  // connect fails.
  tcp::socket socket(co_await asio::this_coro::executor);
  auto [ec] = co_await socket.async_connect(endpoint, kNoThrow);
  if (ec) co_return Err(io_error_from(ec));
  co_return TcpConnection{std::move(socket), endpoint};
}

asio::awaitable<Result<TcpConnection, IoError>> connect_tcp_any(std::string host,
                                                                std::uint16_t port,
                                                                TcpResolver& resolver) {
  log(LogLevel::Info, kSocketLogTarget, "Establishing TCP connection to {}:{}...", host, port);
  Result<Addresses, IoError> endpoints = Addresses{};
  boost::system::error_code not_literal;
  const asio::ip::address literal = asio::ip::make_address(host, not_literal);
  if (!not_literal) {
    endpoints = Addresses{tcp::endpoint(literal, port)};
  } else {
    endpoints = co_await resolver.resolve(host, port);
  }
  if (!endpoints) co_return Err(std::move(endpoints).error());

  std::optional<IoError> last_error;
  // Tries one address at a time. If the first two of three fail, the third can still succeed; if
  // it fails too, its error is the one reported.
  for (const tcp::endpoint& endpoint : *endpoints) {
    auto connection = co_await connect_tcp_endpoint(endpoint);
    if (connection) co_return std::move(*connection);
    last_error = std::move(connection).error();
  }
  if (last_error) co_return Err(std::move(*last_error));
  // Reached only when the lookup succeeded with an empty list, as any failed attempt would have
  // set last_error.
  co_return Err(IoError{IoError::Kind::InvalidInput, "could not connect to any of the addresses"});
}

}  // namespace tide_link
