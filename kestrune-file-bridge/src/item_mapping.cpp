/*
 * Looks up what an item id maps to, checks a set of mappings against the capabilities, and turns
 * mappings into JSON. An unknown id is an error and gets no default effect.
 */
#include "kestrune_file_bridge/item_mapping.h"

#include <string>

namespace kestrune_file_bridge {

using tide_link::JsonValue;

tide_link::Result<ItemMapping> lookup_item_mapping(const ItemMappings& mappings,
                                                   std::int64_t item_id) {
  auto found = mappings.find(item_id);
  if (found == mappings.end()) {
    return tide_link::Err("unknown AP item " + std::to_string(item_id) +
                          "; update agreed contract");
  }
  return found->second;
}

// One kind that the capabilities do not apply is enough to fail the whole set; an empty set fits.
bool mappings_fit_capabilities(const ItemMappings& mappings, const Capabilities& capabilities) {
  for (const auto& [id, mapping] : mappings) {
    if (!capabilities.applies(mapping.kind)) return false;
  }
  return true;
}

JsonValue item_mapping_to_json_value(const ItemMapping& mapping) {
  return JsonValue(tide_link::JsonObject{
      {"kind", JsonValue(kestrune_client_core::effect_kind_name(mapping.kind))},
      {"payload", mapping.payload},
  });
}

JsonValue item_mappings_to_json_value(const ItemMappings& mappings) {
  tide_link::JsonObject object;
  for (const auto& [id, mapping] : mappings) {
    // JSON member names are strings, so id 42 becomes the key "42".
    object.insert_or_assign(std::to_string(id), item_mapping_to_json_value(mapping));
  }
  return JsonValue(std::move(object));
}

}  // namespace kestrune_file_bridge
