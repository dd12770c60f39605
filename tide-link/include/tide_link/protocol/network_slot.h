#pragma once
// The description of one slot of the multiworld, and the slot table keyed by slot number.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tide_link/interned_string.h"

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

}  // namespace tide_link
