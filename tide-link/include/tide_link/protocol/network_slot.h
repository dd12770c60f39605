#pragma once
// The description of one slot of the multiworld, and the slot table keyed by slot number.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tide_link/interned_string.h"
#include "tide_link/json/buffered_value.h"
#include "tide_link/json/read_error.h"

namespace tide_link {

enum class SlotType : std::uint8_t {
  Spectator = 0,
  Player = 1,
  Group = 2,  // stands for the slots in its group_members
};

struct NetworkSlot {
  InternedString name;
  InternedString game;
  SlotType type = SlotType::Spectator;
  std::vector<std::uint32_t> group_members;  // kept as received, whatever the type

  friend bool operator==(const NetworkSlot&, const NetworkSlot&) = default;
};

// Slot number to slot; no order.
using SlotTable = std::unordered_map<std::uint32_t, NetworkSlot>;

// Readers of buffered values; errors carry no position.
//
// 0, 1 or 2; another byte fails with "invalid value: {byte}, expected one of: 0, 1, 2".
ReadResult<SlotType> read_slot_type(const BufferedValue& value);
ReadResult<NetworkSlot> read_network_slot(const BufferedValue& value);
// An object whose member names are slot numbers in decimal ("1", "01", "+1" all name slot 1; the
// last one wins) and whose values are slots.
ReadResult<SlotTable> read_slot_info(const BufferedValue& value);
ReadResult<std::vector<std::uint32_t>> read_u32_list(const BufferedValue& value);

}  // namespace tide_link
