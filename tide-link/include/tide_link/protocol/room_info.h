#pragma once
// RoomInfo: the server's description of the room, sent first on every connection.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "tide_link/interned_string.h"
#include "tide_link/json/buffered_value.h"
#include "tide_link/json/read_error.h"
#include "tide_link/protocol/network_version.h"
#include "tide_link/protocol/permission.h"
#include "tide_link/protocol/time_point.h"

namespace tide_link {

// A set of interned names (tags, games); no order.
using InternedSet = std::unordered_set<InternedString>;
// Game name to data-package checksum; no order.
using ChecksumMap = std::unordered_map<InternedString, std::string>;

struct RoomInfo {
  NetworkVersion version;
  NetworkVersion generator_version;
  InternedSet tags;
  bool password = false;  // joining needs a password
  PermissionMap permissions;
  std::uint8_t hint_cost = 0;  // percent of the player's locations
  std::uint64_t location_check_points = 0;
  InternedSet games;
  ChecksumMap datapackage_checksums;
  std::string seed_name;
  TimePoint time;  // the server's clock when it sent the packet

  friend bool operator==(const RoomInfo&, const RoomInfo&) = default;
};

// Readers; errors carry no position.
//
// A packet body: every field required, none may be null.
ReadResult<RoomInfo> read_room_info(BufferedValue body);
// An array of strings, each interned; a repeated text is held once.
ReadResult<InternedSet> read_interned_set(const BufferedValue& value);
// As read_interned_set; null gives none.
ReadResult<std::optional<InternedSet>> read_optional_interned_set(const BufferedValue& value);
// An object of game name to checksum string; a repeated name keeps the later checksum.
ReadResult<ChecksumMap> read_checksum_map(const BufferedValue& value);

}  // namespace tide_link
