/*
 * Gives each kind of WebSocket error its readable text, with the detail appended where the kind
 * uses one.
 */
#include "tide_link/connection/websocket_error.h"

namespace tide_link {

std::string to_string(const WebSocketError& error) {
  using Kind = WebSocketError::Kind;
  // ConnectionClosed, AlreadyClosed, WriteBufferFull and AttackAttempt have fixed texts, so a
  // detail set on them is not shown.
  switch (error.kind) {
    case Kind::ConnectionClosed:
      return "Connection closed normally";
    case Kind::AlreadyClosed:
      return "Trying to work with closed connection";
    case Kind::Io:
      return "IO error: " + error.detail;
    case Kind::Tls:
      return "TLS error: " + error.detail;
    case Kind::Capacity:
      return "Space limit exceeded: " + error.detail;
    case Kind::Protocol:
      return "WebSocket protocol error: " + error.detail;
    case Kind::WriteBufferFull:
      return "Write buffer is full";
    case Kind::Utf8:
      return "UTF-8 encoding error: " + error.detail;
    case Kind::AttackAttempt:
      return "Attack attempt detected";
    case Kind::Url:
      return "URL error: " + error.detail;
    case Kind::Http:
      return "HTTP error: " + error.detail;
    case Kind::HttpFormat:
      return "HTTP format error: " + error.detail;
  }
  // Reached just for a value outside the named kinds, where the bare detail is all there is to
  // show.
  return error.detail;
}

}  // namespace tide_link
