/*
 * Turns the numeric ids of a network item into full entries, using placeholders for unknown ids
 * instead of failing.
 */
#include "tide_link/data/resolved_item.h"

#include <utility>

#include "tide_link/data/game_lookup.h"

namespace tide_link {

ResolvedItem resolve_network_item(const NetworkItem& item, PlayerPtr sender, PlayerPtr receiver,
                                  const Game& location_game, const Game& item_game) {
  // Ids -2 and -1 are matched first, so location_game's own table is never asked about them.
  Location location = item.location == -2   ? server_location()
                      : item.location == -1 ? cheat_console_location()
                                            : location_or_placeholder(location_game, item.location);
  return ResolvedItem{item_or_placeholder(item_game, item.item), std::move(location),
                      std::move(sender), std::move(receiver), item.flags};
}

}  // namespace tide_link
