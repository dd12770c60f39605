#pragma once
// Which rewards this client delivers: the permanent treasures (ids 1 to 188) and the explorer
// kit (ids 501 to 513). The other items of the catalog (ids 219 to 235 and 303 to 322) are
// mapped but never reach the game.

#include <cstdint>
#include <set>
#include <string>

#include "tide_link/json/json_value.h"

namespace game_adapter {

bool is_supported_item_id(std::int64_t id);

// Whether an effect's payload marks a reward this client delivers: only an object whose member
// `supported` is the boolean true. A missing member, false, "true", 1 or a payload that is no
// object all mean unsupported.
bool is_supported_payload(const tide_link::JsonValue& payload);

// The `id` of one catalog item, read by the integer reading of the patch rules; an item
// without such an id is a fault of the catalog and stops the program.
std::int64_t catalog_item_id(const tide_link::JsonValue& item);

// The `name` of every item of the catalog's `items` array whose id is supported. An item
// without an integer `id` or a string `name`, or an `items` that is no array, stops the
// program.
std::set<std::string> supported_item_names(const tide_link::JsonValue& items);

}  // namespace game_adapter
