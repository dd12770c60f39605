/*
 * Renders each kind of protocol error as one message for people to read. The visitor picks its
 * branch at compile time from the type held in the variant, so each branch can use the fields of
 * its own type.
 */
#include "tide_link/client/protocol_error.h"

#include <fmt/format.h>

#include <type_traits>

namespace tide_link {

std::string to_string(const ProtocolError& error) {
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ProtocolError::Deserialize>) {
          // The received frame follows on a new line, so the message can be long and span several
          // lines.
          return fmt::format("failed to deserialize server message: {}\n{}", e.error, e.frame);
        } else if constexpr (std::is_same_v<E, ProtocolError::BinaryMessage>) {
          return "unexpected binary message";
        } else if constexpr (std::is_same_v<E, ProtocolError::UnexpectedResponse>) {
          return fmt::format("unexpected response {}, expected {}", e.got, e.expected);
        } else if constexpr (std::is_same_v<E, ProtocolError::NoPlayers>) {
          return "Connected message includes no players";
        } else if constexpr (std::is_same_v<E, ProtocolError::MissingPlayer>) {
          return fmt::format("missing player on slot {}, team {}", e.slot, e.team);
        } else if constexpr (std::is_same_v<E, ProtocolError::MissingSlotInfo>) {
          return fmt::format("slot {} is missing from Connected.slot_info", e.slot);
        } else if constexpr (std::is_same_v<E, ProtocolError::MissingDataPackage>) {
          return fmt::format("no data package provided for {}", e.game.view());
        } else if constexpr (std::is_same_v<E, ProtocolError::MissingItem>) {
          return fmt::format("item {} is missing {}'s data package", e.item, e.game.view());
        } else if constexpr (std::is_same_v<E, ProtocolError::MissingLocation>) {
          return fmt::format("location {} is missing {}'s data package", e.location, e.game.view());
        } else {
          // The last kind is asserted instead of assumed: a new alternative without a branch of
          // its own stops the build here, where it would otherwise be treated as an unrequested
          // response. New kinds therefore go above this branch.
          static_assert(std::is_same_v<E, ProtocolError::UnrequestedResponse>);
          return fmt::format("server sent {} response that we didn't request", e.command);
        }
      },
      error.value);
}

}  // namespace tide_link
