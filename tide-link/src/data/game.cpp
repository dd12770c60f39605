/*
 * Builds the per-game tables that map ids to item and location entries, and keeps one built-in
 * game. The id maps hold positions in the entry vectors, not pointers, so an index can be copied
 * or moved without its maps going stale. A Game holds either such an index or just a name, and a
 * null index() tells callers which.
 */
#include "tide_link/data/game.h"

namespace tide_link {
namespace {

// Fills one list and its id map from a name-to-id map, in the map's order. Where an id is named
// twice, the later name keeps it.
template <class Entry>
void index_names(InternedString game, const NameToIdMap& names, std::vector<Entry>& entries,
                 std::unordered_map<std::int64_t, std::size_t>& by_id) {
  entries.reserve(names.size());
  by_id.reserve(names.size());
  for (const auto& [name, id] : names) {
    const std::size_t position = entries.size();
    entries.push_back(Entry{name, game, id});
    // The earlier entry of a repeated id stays in the vector, so the vector can be longer than the
    // map.
    by_id.insert_or_assign(id, position);
  }
}

}  // namespace

InternedString Game::name() const {
  if (const auto* indexed = std::get_if<IndexedGame>(&value)) return indexed->index.name;
  return std::get<NameOnlyGame>(value).name;
}

const GameIndex* Game::index() const {
  const auto* indexed = std::get_if<IndexedGame>(&value);
  return indexed ? &indexed->index : nullptr;
}

GameIndex build_game_index(InternedString game, const GameData& data) {
  GameIndex index;
  index.name = game;
  index_names(game, data.item_name_to_id, index.items, index.item_by_id);
  index_names(game, data.location_name_to_id, index.locations, index.location_by_id);
  return index;
}

void merge_data_packages(const std::unordered_map<InternedString, GameData>& packages,
                         GameTable& games) {
  for (const auto& [name, data] : packages) {
    // Replaces a game's whole entry, so a pointer from its index() must not be kept across a
    // merge.
    games.insert_or_assign(name, Game{IndexedGame{build_game_index(name, data)}});
  }
}

const Game& builtin_archipelago_game() {
  static const Game game = [] {
    const InternedString archipelago = intern("Archipelago");
    GameIndex index;
    index.name = archipelago;
    index.locations = {Location{intern("Cheat Console"), archipelago, -1},
                       Location{intern("Server"), archipelago, -2}};
    // These positions must match the order of the list above; the two accessors below also rely on
    // it.
    index.location_by_id = {{-1, 0}, {-2, 1}};
    return Game{IndexedGame{std::move(index)}};
  }();
  return game;
}

const Location& cheat_console_location() {
  return builtin_archipelago_game().index()->locations[0];
}

const Location& server_location() { return builtin_archipelago_game().index()->locations[1]; }

}  // namespace tide_link
