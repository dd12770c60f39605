#pragma once
// What one Archipelago item becomes in the game: an effect of a kind with a payload. The run
// profile holds one mapping per item id the run can receive; the bridge never looks inside a
// payload, it carries it into the effect and into command.json unchanged.

#include <cstdint>
#include <map>

#include "kestrune_client_core/delivery_json.h"
#include "kestrune_client_core/effect.h"
#include "kestrune_file_bridge/capabilities.h"
#include "tide_link/json/json_value.h"
#include "tide_link/json/record_reader.h"
#include "tide_link/result.h"

namespace kestrune_file_bridge {

struct ItemMapping {
  kestrune_client_core::EffectKind kind = kestrune_client_core::EffectKind::Permanent;
  tide_link::JsonValue payload;  // any JSON value, null included

  // Equal kinds and payloads, payloads by JSON value equality (1 and 1.0 differ).
  friend bool operator==(const ItemMapping&, const ItemMapping&) = default;
};

// Reading (as a member of the profile, or alone): both keys required, each once, no other key
// ("unknown field `{}`, expected `kind` or `payload`"); `kind` is "Permanent" or "Repeatable",
// or an object of that one name with the value null; `payload` any JSON value, null included.
// The array form ["Permanent", payload] is accepted too.
inline const auto& json_spec(tide_link::json::JsonSpecTag<ItemMapping>) {
  namespace json = tide_link::json;
  static const auto spec = json::strict_record<ItemMapping>(
      "ItemMapping", json::required_field("kind", &ItemMapping::kind),
      json::required_field("payload", &ItemMapping::payload));
  return spec;
}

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
