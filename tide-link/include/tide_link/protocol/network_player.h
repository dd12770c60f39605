#pragma once
// One player of the multiworld, identified by team and slot.

#include <cstdint>
#include <string>
#include <vector>

#include "tide_link/interned_string.h"
#include "tide_link/json/buffered_value.h"
#include "tide_link/json/read_error.h"

namespace tide_link {

struct NetworkPlayer {
  std::uint32_t team = 0;
  std::uint32_t slot = 0;
  std::string alias;    // the name the player goes by now; may change during play
  InternedString name;  // the slot's name as fixed at generation

  friend bool operator==(const NetworkPlayer&, const NetworkPlayer&) = default;
};

// Readers of buffered values; errors carry no position.
ReadResult<NetworkPlayer> read_network_player(const BufferedValue& value);
// An array of players in their order; the first bad player fails the list.
ReadResult<std::vector<NetworkPlayer>> read_player_list(const BufferedValue& value);

}  // namespace tide_link
