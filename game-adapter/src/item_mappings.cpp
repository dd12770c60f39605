/*
 * Turns the catalog's item array into the bridge's map from item id to effect. Each entry becomes
 * a permanent effect whose JSON payload carries the id, some copied catalog members and whether
 * the item is supported.
 */
#include "game_adapter/item_mappings.h"

#include "game_adapter/patch_values.h"
#include "game_adapter/pinned_catalog.h"
#include "game_adapter/supported_rewards.h"

namespace game_adapter {

using kestrune_file_bridge::ItemMapping;
using tide_link::JsonObject;
using tide_link::JsonValue;

std::pair<std::int64_t, ItemMapping> build_item_payload(const JsonValue& item) {
  const std::int64_t id = catalog_item_id(item);
  JsonObject payload;
  payload.insert_or_assign("item_id", JsonValue(id));
  // A member the item lacks is written as null, so each payload has the same keys.
  for (const char* key : {"name", "native_id", "explorer_kit", "value", "weight"}) {
    payload.insert_or_assign(key, member_or_null(item, key));
  }
  payload.insert_or_assign("supported", JsonValue(is_supported_item_id(id)));
  return {id,
          ItemMapping{kestrune_client_core::EffectKind::Permanent, JsonValue(std::move(payload))}};
}

kestrune_file_bridge::ItemMappings build_item_mappings(const JsonValue& items) {
  const tide_link::JsonArray* entries = items.if_array();
  if (entries == nullptr) stop_on_catalog_fault("items is not an array");
  kestrune_file_bridge::ItemMappings mappings;
  for (const JsonValue& item : *entries) {
    auto [id, mapping] = build_item_payload(item);
    // If two items share an id, the later one replaces the earlier.
    mappings.insert_or_assign(id, std::move(mapping));
  }
  return mappings;
}

}  // namespace game_adapter
