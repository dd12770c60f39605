#pragma once
// The data package: for each game, which id stands for which item and location name. Read from
// the DataPackage packet and from the per-user cache files, and written into those files.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "tide_link/interned_string.h"
#include "tide_link/protocol/name_to_id_map.h"

namespace tide_link {

// One game's tables.
struct GameData {
  NameToIdMap item_name_to_id;      // in document order
  NameToIdMap location_name_to_id;  // in document order
  std::string checksum;             // the server's checksum of this game's package, held unchanged

  friend bool operator==(const GameData&, const GameData&) = default;
};

struct DataPackageObject {
  std::unordered_map<InternedString, GameData> games;  // by game name; no order

  friend bool operator==(const DataPackageObject&, const DataPackageObject&) = default;
};

// The body of a DataPackage packet.
struct DataPackage {
  DataPackageObject data;

  friend bool operator==(const DataPackage&, const DataPackage&) = default;
};

}  // namespace tide_link
