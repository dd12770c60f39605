#pragma once
// One item of a multiworld as packets carry it.

#include <cstdint>
#include <vector>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/read_error.h"

namespace tide_link {

struct NetworkItem {
  std::int64_t item = 0;      // the item id
  std::int64_t location = 0;  // the location id
  // A slot number: the sending slot in ReceivedItems, the receiving slot in LocationInfo.
  std::uint32_t player = 0;
  // Classification bits as received: bit 0 progression, bit 1 useful, bit 2 trap (none: filler).
  std::uint8_t flags = 0;

  friend bool operator==(const NetworkItem&, const NetworkItem&) = default;
};

// Readers of buffered values; errors carry no position.
//
// One item, in the object form (members in any order, unlisted ones skipped) or the array form
// [item, location, player, flags].
ReadResult<NetworkItem> read_network_item(const BufferedValue& value);
// An array of items; the first bad item fails the whole list.
ReadResult<std::vector<NetworkItem>> read_network_items(const BufferedValue& value);
// An item or location id: a JSON integer from INT64_MIN to INT64_MAX. Larger integers fail with
// the wrong-value error, floats (1.0, -0, 1e3) and other kinds with the wrong-type error.
ReadResult<std::int64_t> read_buffered_id(const BufferedValue& value);

}  // namespace tide_link
