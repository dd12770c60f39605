#pragma once
// The item mappings the pinned catalog yields: every catalog item becomes a Permanent effect
// whose payload carries the item's data and whether this client delivers it. They are the
// `items` of every run profile that preparation writes.

#include <cstdint>
#include <utility>

#include "kestrune_file_bridge/item_mapping.h"
#include "tide_link/json/json_value.h"

namespace game_adapter {

// One catalog item's id and mapping: kind Permanent; payload an object of `item_id` (the id),
// `name`, `native_id`, `explorer_kit`, `value` and `weight` (each the item's member, null where
// it has none) and `supported`. An item without an integer id stops the program.
std::pair<std::int64_t, kestrune_file_bridge::ItemMapping> build_item_payload(
    const tide_link::JsonValue& item);

// build_item_payload over the catalog's `items` array, by id; of two items with one id the
// later wins. An `items` that is no array stops the program.
kestrune_file_bridge::ItemMappings build_item_mappings(const tide_link::JsonValue& items);

}  // namespace game_adapter
