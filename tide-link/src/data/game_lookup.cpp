/*
 * Resolves item and location ids against a game's index, with a choice of what happens to an
 * unknown id: an error, an empty optional, or a placeholder plus a warning. A game that has only a
 * name can't prove an id wrong, so these lookups accept any id for it and make up a placeholder.
 */
#include "tide_link/data/game_lookup.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "tide_link/log.h"

namespace tide_link {
namespace {

constexpr std::string_view kTarget = "tide_link::data::game";

template <class Entry>
const Entry* find_by_id(const std::vector<Entry>& entries,
                        const std::unordered_map<std::int64_t, std::size_t>& by_id,
                        std::int64_t id) {
  const auto found = by_id.find(id);
  // The pointer leads into the entries vector, so callers copy the entry out before the game can
  // change.
  return found == by_id.end() ? nullptr : &entries[found->second];
}

ClientError missing_location(const GameIndex& index, std::int64_t id) {
  return ClientError{
      ClientError::Protocol{ProtocolError{ProtocolError::MissingLocation{id, index.name}}}};
}

}  // namespace

Item placeholder_item(InternedString game, std::int64_t id) {
  // Id 42 becomes "<item #42>"; the real id is kept in the entry beside the made-up name.
  return Item{intern(fmt::format("<item #{}>", id)), game, id};
}

Location placeholder_location(InternedString game, std::int64_t id) {
  return Location{intern(fmt::format("<location #{}>", id)), game, id};
}

Result<Item, ClientError> item_name(const Game& game, std::int64_t id) {
  const GameIndex* index = game.index();
  if (index == nullptr) return placeholder_item(game.name(), id);
  if (const Item* item = find_by_id(index->items, index->item_by_id, id)) return *item;
  return Err(ClientError{
      ClientError::Protocol{ProtocolError{ProtocolError::MissingItem{id, index->name}}}});
}

std::optional<Location> location_name(const Game& game, std::int64_t id) {
  const GameIndex* index = game.index();
  if (index == nullptr) return placeholder_location(game.name(), id);
  if (const Location* location = find_by_id(index->locations, index->location_by_id, id)) {
    return *location;
  }
  // Empty only when the game has an index and the id isn't in it.
  return std::nullopt;
}

Result<Location, ClientError> require_location(const Game& game, std::int64_t id) {
  if (auto location = location_name(game, id)) return *std::move(location);
  // location_name() comes back empty only for a game with an index, so index() isn't null here.
  return Err(missing_location(*game.index(), id));
}

Status<ClientError> check_location_known(const Game& game, std::int64_t id) {
  const GameIndex* index = game.index();
  // Accepts and refuses the same ids as require_location(), but without building a Location.
  if (index == nullptr || index->location_by_id.contains(id)) return ok_status();
  return Err(missing_location(*index, id));
}

Item item_or_placeholder(const Game& game, std::int64_t id) {
  const GameIndex* index = game.index();
  if (index != nullptr) {
    if (const Item* item = find_by_id(index->items, index->item_by_id, id)) return *item;
    // Reached only when an index exists but lacks the id; a name-only game gets its placeholder
    // without a warning.
    log(LogLevel::Warn, kTarget,
        "item {} is missing {}'s data package; using a placeholder name. The id is preserved, so "
        "delivery is unaffected.",
        id, index->name.view());
  }
  return placeholder_item(game.name(), id);
}

Location location_or_placeholder(const Game& game, std::int64_t id) {
  const GameIndex* index = game.index();
  if (index != nullptr) {
    if (const Location* location = find_by_id(index->locations, index->location_by_id, id)) {
      return *location;
    }
    log(LogLevel::Warn, kTarget,
        "location {} is missing {}'s data package; using a placeholder name. The id is preserved, "
        "so delivery is unaffected.",
        id, index->name.view());
  }
  return placeholder_location(game.name(), id);
}

void location_missing_panic(const Game& game, std::int64_t id) {
  // The name is copied into a std::string because %s needs a terminating null, which a view
  // doesn't promise.
  std::fprintf(stderr, "%s doesn't contain an location with ID %lld\n",
               std::string(game.name().view()).c_str(), static_cast<long long>(id));
  std::abort();
}

}  // namespace tide_link
