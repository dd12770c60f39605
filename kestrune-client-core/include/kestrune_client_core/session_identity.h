#pragma once
// Which Archipelago slot and which save of the game a delivery belongs to. A plain value.

#include <cstdint>
#include <string>

namespace kestrune_client_core {

struct SessionIdentity {
  std::string game;  // the slot's Archipelago game name
  std::string seed;  // the room's seed name
  std::uint32_t team = 0;
  std::uint32_t slot = 0;
  std::string save;  // the save token of the game run; may be empty here, the runner refuses it

  // Equal when all five fields are equal, strings byte for byte.
  friend bool operator==(const SessionIdentity&, const SessionIdentity&) = default;
};

inline bool session_identity_equals(const SessionIdentity& a, const SessionIdentity& b) {
  return a == b;
}

}  // namespace kestrune_client_core
