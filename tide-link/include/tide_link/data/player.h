#pragma once
// The players of a multiworld as the session tables keep them. A player record is shared and
// never changed once built: a change (a new alias) makes a new record.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tide_link/interned_string.h"

namespace tide_link {

struct Player;
using PlayerPtr = std::shared_ptr<const Player>;

struct Player {
  std::string alias;                     // the display name; may change during play
  std::vector<PlayerPtr> group_members;  // a group slot's members, same team; else empty
  InternedString name;                   // the slot name
  InternedString game;                   // the slot's game
  std::uint32_t team = 0;
  std::uint32_t slot = 0;
};

// The server's own player of `team`, at slot 0: alias and name "Archipelago", game
// "Archipelago", no group members. Any thread.
PlayerPtr server_player(std::uint32_t team);

}  // namespace tide_link
