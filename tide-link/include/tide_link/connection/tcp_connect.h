#pragma once
// The TCP step of a connection: resolve the host (an IP literal is used as it stands), then try
// its addresses in order.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tide_link/connection/io_error.h"
#include "tide_link/result.h"

namespace tide_link {

// Turns a host and port into addresses. Implementations must not block the calling thread.
class TcpResolver {
 public:
  virtual ~TcpResolver() = default;
  // Addresses in the resolver's order (possibly none), or the resolver's failure.
  virtual boost::asio::awaitable<Result<std::vector<boost::asio::ip::tcp::endpoint>, IoError>>
  resolve(std::string host, std::uint16_t port) = 0;
};

using Addresses = std::vector<boost::asio::ip::tcp::endpoint>;

// A lookup that blocks its thread until it has the addresses or the failure.
using BlockingLookup =
    std::function<Result<Addresses, IoError>(const std::string& host, std::uint16_t port)>;

// A resolver that runs each `lookup` on a thread of its own (see kMaxPendingLookups), so that no
// lookup waits behind another. The result reaches the awaiting side only while it lives: it may
// be dropped, its io_context with it, while a lookup runs, which then finishes touching only
// what it owns. While kMaxPendingLookups lookups are still running, a new one fails at once
// with "cannot look up {host}: 16 earlier host-name lookups are still pending".
std::shared_ptr<TcpResolver> threaded_resolver(BlockingLookup lookup);

// The operating system's resolver (getaddrinfo), as a threaded resolver, so that dropping a
// client never waits for a name server.
std::shared_ptr<TcpResolver> system_resolver();

struct TcpConnection {
  boost::asio::ip::tcp::socket socket;
  boost::asio::ip::tcp::endpoint endpoint;  // the address that accepted
};

// Logs "Establishing TCP connection to {host}:{port}...", resolves (an IPv4 or IPv6 literal
// without asking `resolver`), and connects to the first address that accepts. Fails with the
// resolver's error, with the last address's error when every address failed, or with InvalidInput
// "could not connect to any of the addresses" when there was none. Runs on the calling coroutine's
// executor.
boost::asio::awaitable<Result<TcpConnection, IoError>> connect_tcp_any(std::string host,
                                                                       std::uint16_t port,
                                                                       TcpResolver& resolver);

// Connects to one address again (a second connection to a server already reached).
boost::asio::awaitable<Result<TcpConnection, IoError>> connect_tcp_endpoint(
    boost::asio::ip::tcp::endpoint endpoint);

}  // namespace tide_link
