/*
 * Packs the item options into a bit mask: no handling gives 0, both options set give 7.
 */
#include "tide_link/client/items_handling.h"

namespace tide_link {

std::uint8_t items_handling_flags(const std::optional<ItemsHandling>& handling) {
  if (!handling) return 0;
  std::uint8_t flags = 0b001;
  if (handling->own_world) flags |= 0b010;
  if (handling->starting_inventory) flags |= 0b100;
  return flags;
}

}  // namespace tide_link
