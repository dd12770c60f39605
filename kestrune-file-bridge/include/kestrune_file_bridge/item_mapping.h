#pragma once
// The run profile's item mappings: one per Archipelago item id the run can receive. The bridge
// never looks inside a payload; it carries it into the effect and into command.json unchanged.

#include <cstdint>
#include <map>

#include "kestrune_client_core/item_mapping.h"
#include "kestrune_file_bridge/capabilities.h"
#include "tide_link/json/json_value.h"
#include "tide_link/result.h"

namespace kestrune_file_bridge {

// The mapping type is the runner's own; the bridge reads it from the run profile.
using ItemMapping = kestrune_client_core::ItemMapping;

// The profile's `items`: Archipelago item id to mapping, in ascending id order.
using ItemMappings = std::map<std::int64_t, ItemMapping>;

// The mapping of `item_id`, copied (the caller owns the copy), or
// "unknown AP item {id}; update agreed contract" with the id in signed decimal. Reads nothing
// else and changes nothing.
tide_link::Result<ItemMapping> lookup_item_mapping(const ItemMappings& mappings,
                                                   std::int64_t item_id);

// True when the game applies the kind of every mapping under `capabilities`.
bool mappings_fit_capabilities(const ItemMappings& mappings, const Capabilities& capabilities);

// The JSON forms: a mapping is the object {"kind": <variant name>, "payload": <payload>}; the
// map is an object keyed by the ids in decimal.
tide_link::JsonValue item_mapping_to_json_value(const ItemMapping& mapping);
tide_link::JsonValue item_mappings_to_json_value(const ItemMappings& mappings);

}  // namespace kestrune_file_bridge
