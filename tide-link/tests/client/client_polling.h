#pragma once
// Driving a client handle in tests: polls gathered until a condition holds, bounded by a
// deadline, and the checks the handle's tests share.

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "archipelago_test_server/test_server.h"
#include "tide_link/client/archipelago_client.h"

namespace tide_link::test {

using namespace std::chrono_literals;

// Polls until `done` holds for the events gathered so far, or the deadline passes.
inline bool poll_until(ArchipelagoClient& client, std::vector<ClientEvent>& events,
                       const std::function<bool()>& done, std::chrono::seconds timeout = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    for (ClientEvent& event : client.poll_events()) events.push_back(std::move(event));
    std::this_thread::yield();
  }
  return true;
}

// `bytes` cut into `count` pieces of about the same size, in order.
inline std::vector<std::string> cut_into_pieces(const std::string& bytes, std::size_t count) {
  std::vector<std::string> pieces;
  const std::size_t size = bytes.size() / count + 1;
  for (std::size_t at = 0; at < bytes.size(); at += size) pieces.push_back(bytes.substr(at, size));
  return pieces;
}

// Sends `piece` as it is to the newest connection and polls until the client has read all of
// it, gathering the events.
inline bool send_and_poll_until_read(archipelago_test_server::TestServer& server,
                                     ArchipelagoClient& client, std::vector<ClientEvent>& events,
                                     const std::string& piece) {
  const std::uint64_t expected = client.bytes_received() + piece.size();
  server.send_raw(piece);
  return poll_until(client, events, [&] { return client.bytes_received() >= expected; });
}

// The member `key` of an object, or null.
inline JsonValue field(const JsonValue& object, std::string_view key) {
  const JsonValue* found = object.find(key);
  return found ? *found : JsonValue{};
}

// How many frames of `kind` the server has received.
inline std::size_t frames_of_kind(const archipelago_test_server::TestServer& server,
                                  archipelago_test_server::ReceivedFrame::Kind kind) {
  const auto frames = server.received_frames();
  return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(),
                                                [kind](const auto& f) { return f.kind == kind; }));
}

inline bool is_elsewhere_error(const ClientEvent& event) {
  const auto* error = std::get_if<ClientEvent::Error>(&event.value);
  return error && std::holds_alternative<ClientError::Elsewhere>(error->error.value);
}

// The handle's error as text, or "" while it has none: for failure messages.
inline std::string error_text(const ArchipelagoClient& client) {
  return client.error() ? to_string(*client.error()) : "";
}

}  // namespace tide_link::test
