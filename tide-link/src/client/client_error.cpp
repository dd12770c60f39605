/*
 * Turns a client error into one line of text and decides whether it ends the connection. The text
 * is chosen by the type of the held alternative, and nested errors supply their own wording
 * through their to_string overloads.
 */
#include "tide_link/client/client_error.h"

#include <fmt/format.h>

#include <ostream>
#include <type_traits>

namespace tide_link {

std::string to_string(const ClientError& error) {
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ClientError::WebSocket>) {
          return to_string(e.error);
        } else if constexpr (std::is_same_v<E, ClientError::Io>) {
          return to_string(e.error);
        } else if constexpr (std::is_same_v<E, ClientError::Refused>) {
          std::string reasons;
          bool first = true;
          // Reasons keep their order and are joined with ", "; with an empty list the text ends
          // after the colon and space.
          for (const ConnectionRefusedReason& reason : e.reasons) {
            if (!first) reasons += ", ";
            first = false;
            reasons += to_string(reason);
          }
          return "Archipelago refused connection: " + reasons;
        } else if constexpr (std::is_same_v<E, ClientError::Usage>) {
          return to_string(e.error);
        } else if constexpr (std::is_same_v<E, ClientError::Serialize>) {
          return fmt::format("failed to serialize client message: {}", e.error);
        } else if constexpr (std::is_same_v<E, ClientError::InvalidPacket>) {
          return fmt::format("client sent invalid packet: {}", e.text);
        } else if constexpr (std::is_same_v<E, ClientError::Protocol>) {
          return fmt::format("Archipelago server violated the expected protocol: {}",
                             to_string(e.error));
        } else if constexpr (std::is_same_v<E, ClientError::Ended>) {
          return "the client ended the connection";
        } else {
          // A new alternative without a branch of its own fails to compile here.
          static_assert(std::is_same_v<E, ClientError::Elsewhere>);
          return "a full error is available elsewhere";
        }
      },
      error.value);
}

// Protocol errors and invalid packets leave the session running. The rest end it, and so would a
// newly added alternative unless it is listed here. ArchipelagoClient::poll_connected uses the
// answer to move a final error into the client's state.
bool ends_connection(const ClientError& error) {
  return !std::holds_alternative<ClientError::Protocol>(error.value) &&
         !std::holds_alternative<ClientError::InvalidPacket>(error.value);
}

std::ostream& operator<<(std::ostream& out, const ClientError& error) {
  return out << to_string(error);
}

}  // namespace tide_link
