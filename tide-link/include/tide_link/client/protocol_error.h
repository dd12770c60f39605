#pragma once
// How the server broke the Archipelago protocol. These errors are reported to the owner, and the
// connection goes on.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "tide_link/interned_string.h"

namespace tide_link {

struct ProtocolError {
  // A text frame that is not a valid frame of server messages.
  struct Deserialize {
    std::string error;  // the JSON reader's error text
    std::string frame;  // the received frame's text
    friend bool operator==(const Deserialize&, const Deserialize&) = default;
  };
  struct BinaryMessage {
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const BinaryMessage&, const BinaryMessage&) = default;
  };
  struct UnexpectedResponse {
    std::string got;       // command name received
    std::string expected;  // command name awaited
    friend bool operator==(const UnexpectedResponse&, const UnexpectedResponse&) = default;
  };
  struct NoPlayers {
    friend bool operator==(const NoPlayers&, const NoPlayers&) = default;
  };
  struct MissingPlayer {
    std::uint32_t slot;
    std::uint32_t team;
    friend bool operator==(const MissingPlayer&, const MissingPlayer&) = default;
  };
  struct MissingSlotInfo {
    std::uint32_t slot;
    friend bool operator==(const MissingSlotInfo&, const MissingSlotInfo&) = default;
  };
  struct MissingDataPackage {
    InternedString game;
    friend bool operator==(const MissingDataPackage&, const MissingDataPackage&) = default;
  };
  struct MissingItem {
    std::int64_t item;
    InternedString game;
    friend bool operator==(const MissingItem&, const MissingItem&) = default;
  };
  struct MissingLocation {
    std::int64_t location;
    InternedString game;
    friend bool operator==(const MissingLocation&, const MissingLocation&) = default;
  };
  struct UnrequestedResponse {
    std::string command;
    friend bool operator==(const UnrequestedResponse&, const UnrequestedResponse&) = default;
  };

  using Variant = std::variant<Deserialize, BinaryMessage, UnexpectedResponse, NoPlayers,
                               MissingPlayer, MissingSlotInfo, MissingDataPackage, MissingItem,
                               MissingLocation, UnrequestedResponse>;
  Variant value;

  friend bool operator==(const ProtocolError&, const ProtocolError&) = default;
};

// The text shown to the user for `error`.
std::string to_string(const ProtocolError& error);

}  // namespace tide_link
