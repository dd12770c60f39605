/*
 * Builds a new shared player named Archipelago for the given team on each call.
 */
#include "tide_link/data/player.h"

namespace tide_link {

PlayerPtr server_player(std::uint32_t team) {
  const InternedString archipelago = intern("Archipelago");
  return std::make_shared<const Player>(
      Player{"Archipelago", {}, archipelago, archipelago, team, 0});
}

}  // namespace tide_link
