#pragma once
// Connected: the server accepted our Connect for a slot.

#include <cstdint>
#include <vector>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/json_value.h"
#include "tide_link/json/read_error.h"
#include "tide_link/protocol/network_player.h"
#include "tide_link/protocol/network_slot.h"

namespace tide_link {

struct Connected {
  std::uint32_t team = 0;                       // the connected slot's team
  std::uint32_t slot = 0;                       // the connected slot
  std::vector<NetworkPlayer> players;           // every player of the multiworld, connected or not
  std::vector<std::int64_t> missing_locations;  // in the order received, duplicates kept
  std::vector<std::int64_t> checked_locations;  // in the order received, duplicates kept
  JsonValue slot_data;                          // the game's own data; may be null
  SlotTable slot_info;
  std::int64_t hint_points = 0;  // may be negative

  friend bool operator==(const Connected&, const Connected&) = default;
};

// Reads a packet body; errors carry no position.
ReadResult<Connected> read_connected(BufferedValue body);

}  // namespace tide_link
