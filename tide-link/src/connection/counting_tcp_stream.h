#pragma once
// The TCP stream under every connection: Beast's stream over a TCP socket, with a rate policy
// that limits nothing and adds every read's bytes to a shared counter.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/basic_stream.hpp>
#include <boost/beast/core/rate_policy.hpp>
#include <cstddef>
#include <limits>
#include <utility>

#include "tide_link/connection/received_bytes.h"

namespace tide_link {

class CountingRatePolicy {
 public:
  explicit CountingRatePolicy(ReceivedBytesCounter counter) : counter_(std::move(counter)) {}

 private:
  friend class boost::beast::rate_policy_access;

  static std::size_t available_read_bytes() noexcept {
    return (std::numeric_limits<std::size_t>::max)();
  }
  static std::size_t available_write_bytes() noexcept {
    return (std::numeric_limits<std::size_t>::max)();
  }
  void transfer_read_bytes(std::size_t n) noexcept { counter_->count += n; }
  static void transfer_write_bytes(std::size_t) noexcept {}
  static void on_timer() noexcept {}

  ReceivedBytesCounter counter_;
};

using CountingTcpStream =
    boost::beast::basic_stream<boost::asio::ip::tcp, boost::asio::any_io_executor,
                               CountingRatePolicy>;

inline CountingTcpStream counting_stream(boost::asio::ip::tcp::socket socket,
                                         ReceivedBytesCounter counter) {
  return CountingTcpStream(CountingRatePolicy(std::move(counter)), std::move(socket));
}

}  // namespace tide_link
