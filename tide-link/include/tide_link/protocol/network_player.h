#pragma once
// One player of the multiworld, identified by team and slot.

#include <cstdint>
#include <string>

#include "tide_link/interned_string.h"

namespace tide_link {

struct NetworkPlayer {
  std::uint32_t team = 0;
  std::uint32_t slot = 0;
  std::string alias;    // the name the player goes by now; may change during play
  InternedString name;  // the slot's name as fixed at generation

  friend bool operator==(const NetworkPlayer&, const NetworkPlayer&) = default;
};

}  // namespace tide_link
