#pragma once
// One game's names for item and location ids, as the session tables keep them: a game is
// either indexed (its data package was loaded) or known by name only (the room lists it but no
// package was loaded; every id in it resolves to a placeholder).
//
// Everything here is immutable once built and may be read from any thread.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tide_link/interned_string.h"
#include "tide_link/protocol/game_data.h"

namespace tide_link {

struct Item {
  InternedString name;  // the item's name, or the placeholder "<item #{id}>"
  InternedString game;  // the game whose data package names it
  std::int64_t id = 0;

  friend bool operator==(const Item&, const Item&) = default;
};

struct Location {
  InternedString name;  // the location's name, or the placeholder "<location #{id}>"
  InternedString game;
  std::int64_t id = 0;

  friend bool operator==(const Location&, const Location&) = default;
};

// One game's lookup tables. Ids map to positions in the lists.
struct GameIndex {
  std::vector<Item> items;
  std::vector<Location> locations;
  InternedString name;
  std::unordered_map<std::int64_t, std::size_t> item_by_id;
  std::unordered_map<std::int64_t, std::size_t> location_by_id;
};

struct IndexedGame {
  GameIndex index;
};
struct NameOnlyGame {
  InternedString name;
};

struct Game {
  std::variant<IndexedGame, NameOnlyGame> value;

  InternedString name() const;
  // The tables of an indexed game; null for a name-only one.
  const GameIndex* index() const;
};

// The game table of a session: game name to game.
using GameTable = std::unordered_map<InternedString, Game>;

// The lists hold one entry per name of the package's maps, in the maps' order. Where two names
// carry the same id, the id maps to the later of them. The package's checksum is not kept. Any
// thread.
GameIndex build_game_index(InternedString game, const GameData& data);

// Builds and inserts an indexed game for every package, under its name (replacing an entry of
// that name). Any thread.
void merge_data_packages(const std::unordered_map<InternedString, GameData>& packages,
                         GameTable& games);

// The built-in game "Archipelago": no items, the locations "Cheat Console" (-1) and "Server"
// (-2). Made once per process, on first use; safe from any thread.
const Game& builtin_archipelago_game();
// Its two locations, used for every item whose location id is -1 or -2.
const Location& cheat_console_location();
const Location& server_location();

}  // namespace tide_link
