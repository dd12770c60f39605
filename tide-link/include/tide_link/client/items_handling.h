#pragma once
// Which items the server sends this slot, beyond the items found in other worlds.

#include <cstdint>
#include <optional>

namespace tide_link {

struct ItemsHandling {
  bool own_world = false;           // also items found in this slot's own world
  bool starting_inventory = false;  // also the starting inventory

  friend bool operator==(const ItemsHandling&, const ItemsHandling&) = default;
};

// The `items_handling` number of Connect: 0 when absent; otherwise 1 (other worlds), or 2 for
// own_world, or 4 for starting_inventory.
std::uint8_t items_handling_flags(const std::optional<ItemsHandling>& handling);

}  // namespace tide_link
