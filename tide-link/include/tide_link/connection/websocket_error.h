#pragma once
// The WebSocket layer's errors (URL, TCP, TLS, upgrade, framing), as the user sees them: a fixed
// top-level form per kind with the detail the layer gave.

#include <string>

namespace tide_link {

struct WebSocketError {
  enum class Kind {
    ConnectionClosed,  // "Connection closed normally"
    AlreadyClosed,     // "Trying to work with closed connection"
    Io,                // "IO error: {}"
    Tls,               // "TLS error: {}"
    Capacity,          // "Space limit exceeded: {}"
    Protocol,          // "WebSocket protocol error: {}"
    WriteBufferFull,   // "Write buffer is full"
    Utf8,              // "UTF-8 encoding error: {}"
    AttackAttempt,     // "Attack attempt detected"
    Url,               // "URL error: {}"
    Http,              // "HTTP error: {}" with the status code
    HttpFormat,        // "HTTP format error: {}"
  };
  Kind kind;
  std::string detail;  // unused by the kinds whose text has no placeholder

  friend bool operator==(const WebSocketError&, const WebSocketError&) = default;
};

std::string to_string(const WebSocketError& error);

}  // namespace tide_link
