#include "tide_link/connection/tcp_connect.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <optional>

#include "error_mapping.h"
#include "socket_log.h"

namespace tide_link {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

class SystemResolver final : public TcpResolver {
 public:
  asio::awaitable<Result<std::vector<tcp::endpoint>, IoError>> resolve(
      std::string host, std::uint16_t port) override {
    tcp::resolver resolver(co_await asio::this_coro::executor);
    auto [ec, results] = co_await resolver.async_resolve(host, std::to_string(port),
                                                         tcp::resolver::numeric_service, kNoThrow);
    if (ec) {
      co_return Err(
          IoError{IoError::Kind::Other, "failed to look up address information: " + ec.message()});
    }
    std::vector<tcp::endpoint> endpoints;
    for (const auto& entry : results) endpoints.push_back(entry.endpoint());
    co_return endpoints;
  }
};

}  // namespace

std::shared_ptr<TcpResolver> system_resolver() { return std::make_shared<SystemResolver>(); }

asio::awaitable<Result<TcpConnection, IoError>> connect_tcp_endpoint(tcp::endpoint endpoint) {
  tcp::socket socket(co_await asio::this_coro::executor);
  auto [ec] = co_await socket.async_connect(endpoint, kNoThrow);
  if (ec) co_return Err(io_error_from(ec));
  co_return TcpConnection{std::move(socket), endpoint};
}

asio::awaitable<Result<TcpConnection, IoError>> connect_tcp_any(std::string host,
                                                                std::uint16_t port,
                                                                TcpResolver& resolver) {
  log(LogLevel::Info, kSocketLogTarget, "Establishing TCP connection to {}:{}...", host, port);
  auto endpoints = co_await resolver.resolve(host, port);
  if (!endpoints) co_return Err(std::move(endpoints).error());

  std::optional<IoError> last_error;
  for (const tcp::endpoint& endpoint : *endpoints) {
    auto connection = co_await connect_tcp_endpoint(endpoint);
    if (connection) co_return std::move(*connection);
    last_error = std::move(connection).error();
  }
  if (last_error) co_return Err(std::move(*last_error));
  co_return Err(IoError{IoError::Kind::InvalidInput, "could not connect to any of the addresses"});
}

}  // namespace tide_link
