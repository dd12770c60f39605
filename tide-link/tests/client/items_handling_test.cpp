/*
 * Checks how the optional item handling choice becomes the flags number sent on connecting: an
 * absent choice gives 0, a present one starts at 1, its first field adds 2 and its second adds 4.
 */
#include "tide_link/client/items_handling.h"

#include <gtest/gtest.h>

namespace tide_link {
namespace {

TEST(ItemsHandling, FlagsSentInConnect) {
  struct Case {
    std::optional<ItemsHandling> handling;
    std::uint8_t flags;
  };
  const Case cases[] = {
      {std::nullopt, 0},
      {ItemsHandling{false, false}, 1},
      {ItemsHandling{true, false}, 3},
      {ItemsHandling{false, true}, 5},
      {ItemsHandling{true, true}, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(items_handling_flags(c.handling), c.flags)
        << "own_world=" << (c.handling && c.handling->own_world)
        << " starting_inventory=" << (c.handling && c.handling->starting_inventory);
  }
}

}  // namespace
}  // namespace tide_link
