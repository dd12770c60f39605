/*
 * Converts between WebSocket text frames and typed messages on top of a WebSocketLink. Incoming
 * frames are moved out of the link's queue, decoded and appended to incoming_, from which
 * receive_next_message hands out one entry per call. Errors share that queue, so they keep their
 * place among the messages. Sending bypasses it: a message is serialized and given straight to the
 * link.
 */
#include "tide_link/connection/socket.h"

#include "socket_log.h"

namespace tide_link {
namespace {

// The text logged for an outgoing packet: the same JSON, with a Connect password masked.
std::string logged_text(const ClientMessage& message, const std::string& text) {
  const auto* connect = std::get_if<ClientMessage::Connect>(&message.command);
  if (connect == nullptr || !connect->password) return text;
  // The mask goes into a copy, as the caller's message must keep its real password; other messages
  // reuse the text already built.
  ClientMessage masked = message;
  std::get<ClientMessage::Connect>(masked.command).password = "********";
  std::string masked_text = "[";
  write_client_message(masked, masked_text);
  masked_text += ']';
  return masked_text;
}

}  // namespace

Socket::Socket(WebSocketLink link) : link_(std::move(link)) {}

void Socket::take_frames() {
  std::deque<IncomingFrame>& frames = link_.frames();
  while (!frames.empty()) {
    IncomingFrame frame = std::move(frames.front());
    frames.pop_front();
    if (auto* error = std::get_if<ClientError>(&frame)) {
      incoming_.push_back(std::move(*error));
      continue;
    }
    std::string& text = std::get<std::string>(frame);
    auto messages = decode_server_frame(text);
    if (!messages) {
      // The undecodable text moves into the error for the receiver to inspect, and the loop goes
      // on: one bad frame does not end the connection.
      incoming_.push_back(ClientError{ClientError::Protocol{ProtocolError{
          ProtocolError::Deserialize{messages.error().to_string(), std::move(text)}}}});
      continue;
    }
    // A frame can decode to several messages: three add three entries in order, and an empty list
    // adds none.
    for (ServerMessage& message : *messages) incoming_.push_back(std::move(message));
  }
}

void Socket::pump_incoming() {
  link_.pump();
  take_frames();
}

boost::asio::awaitable<SocketEntry> Socket::receive_next_message() {
  for (;;) {
    pump_incoming();
    if (!incoming_.empty()) {
      SocketEntry entry = std::move(incoming_.front());
      incoming_.pop_front();
      co_return entry;
    }
    // Everything the ended connection produced has been taken already.
    if (!link_.is_open() && link_.frames().empty()) {
      co_return ClientError{ClientError::WebSocket{{WebSocketError::Kind::AlreadyClosed, {}}}};
    }
    co_await link_.wait_for_frame();
  }
}

Status<ClientError> Socket::send_message(const ClientMessage& message) {
  std::string text;
  text.reserve(128);
  // Each message is sent as a JSON array with one element.
  text += '[';
  write_client_message(message, text);
  text += ']';
  if (log_enabled(LogLevel::Debug)) {
    log(LogLevel::Debug, kSocketLogTarget, "<-- {}", logged_text(message, text));
  }
  // Success means the link accepted the text; a later write failure arrives through
  // receive_next_message.
  return link_.send_text(std::move(text));
}

boost::asio::awaitable<Result<Socket, ClientError>> open_socket(
    std::string url, std::shared_ptr<const TlsClientConfig> tls,
    std::shared_ptr<TcpResolver> resolver, ReceivedBytesCounter received) {
  auto link = co_await open_websocket_link(std::move(url), std::move(tls), std::move(resolver),
                                           std::move(received));
  if (!link) co_return Err(std::move(link).error());
  co_return Socket(std::move(*link));
}

}  // namespace tide_link
