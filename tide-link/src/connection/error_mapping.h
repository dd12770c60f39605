#pragma once
// Turns the error codes of Asio, Beast and OpenSSL into the session client's error values.

#include <boost/system/error_code.hpp>

#include "tide_link/connection/io_error.h"
#include "tide_link/connection/websocket_error.h"

namespace tide_link {

// An operating-system error as "{message} (os error {code})"; any other error as its message.
IoError io_error_from(const boost::system::error_code& ec);

// True for failures of the TLS layer itself (handshake, certificates, records).
bool is_tls_error(const boost::system::error_code& ec);

// The WebSocket layer's error for a failed TCP, TLS or WebSocket operation. `tls_detail`, when
// not empty, is appended to TLS errors (the certificate check's own reason).
WebSocketError websocket_error_from(const boost::system::error_code& ec,
                                    std::string_view tls_detail = {});

}  // namespace tide_link
