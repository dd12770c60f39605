#pragma once
// A network item with its names resolved, and the received-item history's entry.

#include <cstdint>

#include "tide_link/data/game.h"
#include "tide_link/data/player.h"
#include "tide_link/protocol/network_item.h"

namespace tide_link {

struct ResolvedItem {
  Item item;
  Location location;
  PlayerPtr sender;        // the player in whose world the location lies
  PlayerPtr receiver;      // the player who gets the item
  std::uint8_t flags = 0;  // bit 0 progression, bit 1 useful, bit 2 trap
};

struct ReceivedItem {
  ResolvedItem item;
  std::uint64_t index = 0;  // position in the server's full list of items for this slot
};

// item: item_or_placeholder(item_game, item.item); location: the built-in "Server" for -2,
// "Cheat Console" for -1, else location_or_placeholder(location_game, item.location); sender
// and receiver as given; flags as received. Never fails; any thread.
ResolvedItem resolve_network_item(const NetworkItem& item, PlayerPtr sender, PlayerPtr receiver,
                                  const Game& location_game, const Game& item_game);

}  // namespace tide_link
