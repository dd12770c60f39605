#pragma once
// Driving a client handle in tests: polls gathered until a condition holds, bounded by a
// deadline, and the checks the handle's tests share.

#include <chrono>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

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

// The member `key` of an object, or null.
inline JsonValue field(const JsonValue& object, std::string_view key) {
  const JsonValue* found = object.find(key);
  return found ? *found : JsonValue{};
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
