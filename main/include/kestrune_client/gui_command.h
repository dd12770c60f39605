#pragma once
// What the window asks of the client worker. A plain value, moved from the window's thread to
// the worker's through the command channel.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kestrune_client {

struct GuiCommand {
  // End the Archipelago session and pause reconnecting.
  struct Disconnect {
    friend bool operator==(const Disconnect&, const Disconnect&) = default;
  };
  // A typed command: "reconnect", "say " and a chat message, "retry INDEX CONFIRM", or anything
  // else the user entered.
  struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
  };
  // Retry the parked delivery of the received item at `index`, confirmed.
  struct RetryParked {
    std::uint64_t index = 0;
    friend bool operator==(const RetryParked&, const RetryParked&) = default;
  };
  // Open the session folder; this client refuses it and its window never sends it.
  struct OpenSessionFolder {
    friend bool operator==(const OpenSessionFolder&, const OpenSessionFolder&) = default;
  };
  // The window is closing: ends the worker.
  struct Shutdown {
    friend bool operator==(const Shutdown&, const Shutdown&) = default;
  };
  // Connect to another server or slot, then reconnect.
  struct ConnectTo {
    std::string endpoint;
    std::string slot;
    std::optional<std::string> password;
    friend bool operator==(const ConnectTo&, const ConnectTo&) = default;
  };

  using Variant =
      std::variant<Disconnect, Text, RetryParked, OpenSessionFolder, Shutdown, ConnectTo>;
  Variant value;

  friend bool operator==(const GuiCommand&, const GuiCommand&) = default;
};

}  // namespace kestrune_client
