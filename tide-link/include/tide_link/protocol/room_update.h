#pragma once
// RoomUpdate: the room values that changed; an absent or null field did not change.

#include <cstdint>
#include <optional>
#include <vector>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/read_error.h"
#include "tide_link/protocol/network_player.h"
#include "tide_link/protocol/permission.h"
#include "tide_link/protocol/room_info.h"

namespace tide_link {

struct RoomUpdate {
  std::optional<InternedSet> tags;
  std::optional<PermissionMap> permissions;
  std::optional<std::uint8_t> hint_cost;
  std::optional<std::uint64_t> location_check_points;
  std::optional<std::int64_t> hint_points;
  std::optional<std::vector<NetworkPlayer>> players;           // all players, in the order received
  std::optional<std::vector<std::int64_t>> checked_locations;  // newly checked, duplicates kept

  friend bool operator==(const RoomUpdate&, const RoomUpdate&) = default;
};

// Reads a packet body. Every field is optional: absent or null leaves it none; the array form
// still needs all seven elements. Errors carry no position.
ReadResult<RoomUpdate> read_room_update(BufferedValue body);

}  // namespace tide_link
