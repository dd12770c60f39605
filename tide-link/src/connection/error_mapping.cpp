/*
 * Translates Boost error codes into the library's own I/O and WebSocket errors. The WebSocket
 * mapping is a chain in which the first match wins: single codes are tested before the category
 * that contains them, and whatever is left counts as an I/O error.
 */
#include "error_mapping.h"

#include <fmt/format.h>

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket/error.hpp>

namespace tide_link {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;

bool is_os_error(const boost::system::error_code& ec) {
  return ec.category() == boost::system::system_category() ||
         ec.category() == boost::system::generic_category();
}

std::string io_text(const boost::system::error_code& ec) {
  // Only system codes show their number, as in "Connection refused (os error 111)" on Linux.
  if (is_os_error(ec)) return fmt::format("{} (os error {})", ec.message(), ec.value());
  return ec.message();
}

}  // namespace

IoError io_error_from(const boost::system::error_code& ec) {
  return IoError{is_os_error(ec) ? IoError::Kind::Os : IoError::Kind::Other, io_text(ec)};
}

bool is_tls_error(const boost::system::error_code& ec) {
  return ec.category() == asio::error::get_ssl_category() ||
         ec.category() == asio::ssl::error::get_stream_category();
}

WebSocketError websocket_error_from(const boost::system::error_code& ec,
                                    std::string_view tls_detail) {
  using Kind = WebSocketError::Kind;
  if (is_tls_error(ec)) {
    std::string detail = ec.message();
    // The caller's detail is appended after the general message, and left out when empty.
    if (!tls_detail.empty()) detail = fmt::format("{}: {}", detail, tls_detail);
    return {Kind::Tls, std::move(detail)};
  }
  if (ec == websocket::error::closed) return {Kind::ConnectionClosed, {}};
  if (ec == websocket::error::buffer_overflow || ec == websocket::error::message_too_big) {
    return {Kind::Capacity, "message too long"};
  }
  if (ec == websocket::error::bad_frame_payload) return {Kind::Utf8, ec.message()};
  // Compares categories, so it takes all WebSocket codes not picked out above; moved higher, it
  // would swallow them too.
  if (ec.category() == boost::system::error_code(websocket::error::closed).category())
    return {Kind::Protocol, ec.message()};
  if (ec.category() ==
      boost::system::error_code(boost::beast::http::error::end_of_stream).category()) {
    return {Kind::HttpFormat, ec.message()};
  }
  // The stream ended without a WebSocket close, which would have been caught above as closed.
  if (ec == asio::error::eof) {
    return {Kind::Protocol, "connection reset without closing handshake"};
  }
  // These mean that our side no longer has a usable socket, so they must be caught before the I/O
  // fallback.
  if (ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor ||
      ec == asio::error::not_connected) {
    return {Kind::AlreadyClosed, {}};
  }
  return {Kind::Io, io_text(ec)};
}

}  // namespace tide_link
