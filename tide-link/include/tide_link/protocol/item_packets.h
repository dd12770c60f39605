#pragma once
// The packets that carry items: ReceivedItems (items given to this slot) and LocationInfo (the
// items at scouted locations).

#include <cstdint>
#include <vector>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/read_error.h"
#include "tide_link/protocol/network_item.h"

namespace tide_link {

struct ReceivedItems {
  // Position of items[0] in the slot's full list of received items, counted from 0.
  std::uint64_t index = 0;
  std::vector<NetworkItem> items;  // in the order received, duplicates kept

  friend bool operator==(const ReceivedItems&, const ReceivedItems&) = default;
};

struct LocationInfo {
  std::vector<NetworkItem> locations;  // player is the receiving slot here

  friend bool operator==(const LocationInfo&, const LocationInfo&) = default;
};

// Readers of a packet body (the members other than "cmd", or the elements after the command);
// errors carry no position.
ReadResult<ReceivedItems> read_received_items(BufferedValue body);
ReadResult<LocationInfo> read_location_info(BufferedValue body);

}  // namespace tide_link
