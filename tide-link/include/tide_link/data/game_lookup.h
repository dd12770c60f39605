#pragma once
// Turning item and location ids into names within one game. Lookups by id are one hash probe
// and one list access; names are never looked up by text.
//
// Placeholders: an id without a name becomes "<item #{id}>" or "<location #{id}>", carrying
// the game's name and the id, so that items of games without a data package keep their ids
// and can still be delivered. Any thread.

#include <cstdint>
#include <optional>

#include "tide_link/client/client_error.h"
#include "tide_link/data/game.h"
#include "tide_link/result.h"

namespace tide_link {

Item placeholder_item(InternedString game, std::int64_t id);
Location placeholder_location(InternedString game, std::int64_t id);

// Indexed with the id: the item. Indexed without it: Protocol MissingItem ("item {} is missing
// {}'s data package"). Name only: the placeholder.
Result<Item, ClientError> item_name(const Game& game, std::int64_t id);

// Indexed with the id: the location. Indexed without it: nothing. Name only: the placeholder.
std::optional<Location> location_name(const Game& game, std::int64_t id);

// As location_name, but an indexed game without the id fails with Protocol MissingLocation
// ("location {} is missing {}'s data package").
Result<Location, ClientError> require_location(const Game& game, std::int64_t id);

// Succeeds unless an indexed game lacks the id (Protocol MissingLocation).
Status<ClientError> check_location_known(const Game& game, std::int64_t id);

// The name, or the placeholder. An indexed game without the id also logs a warning (target
// "tide_link::data::game", once per call); a name-only game gives the placeholder silently.
Item item_or_placeholder(const Game& game, std::int64_t id);
Location location_or_placeholder(const Game& game, std::int64_t id);

// Stops the program with "{game} doesn't contain an location with ID {id}". For callers that
// hold an id the tables guarantee.
[[noreturn]] void location_missing_panic(const Game& game, std::int64_t id);

}  // namespace tide_link
