#pragma once
// One item of a multiworld as packets carry it.

#include <cstdint>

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

}  // namespace tide_link
