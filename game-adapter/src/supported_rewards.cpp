/*
 * Decides which rewards are supported, by id for catalog items and by a flag for payloads. A
 * malformed catalog entry is a catalog fault, whereas a malformed payload merely counts as
 * unsupported.
 */
#include "game_adapter/supported_rewards.h"

#include "game_adapter/patch_values.h"
#include "game_adapter/pinned_catalog.h"

namespace game_adapter {

using tide_link::JsonValue;

bool is_supported_item_id(std::int64_t id) {
  // Both ranges include their ends: 188 and 501 pass, 189 and 500 do not.
  return (id >= 1 && id <= 188) || (id >= 501 && id <= 513);
}

bool is_supported_payload(const JsonValue& payload) {
  const JsonValue* supported = payload.find("supported");
  const bool* flag = supported != nullptr ? supported->if_bool() : nullptr;
  return flag != nullptr && *flag;
}

std::int64_t catalog_item_id(const JsonValue& item) {
  const JsonValue* id = item.find("id");
  auto integer = id != nullptr ? json_integer(*id) : std::nullopt;
  // The dereference below relies on this call not returning.
  if (!integer) stop_on_catalog_fault("an item has no integer id");
  return *integer;
}

std::set<std::string> supported_item_names(const JsonValue& items) {
  const tide_link::JsonArray* entries = items.if_array();
  if (entries == nullptr) stop_on_catalog_fault("items is not an array");
  std::set<std::string> names;
  for (const JsonValue& item : *entries) {
    std::int64_t id = catalog_item_id(item);
    const JsonValue* name = item.find("name");
    // Checked before the id filter, so an unsupported item needs a string name too.
    if (name == nullptr || !name->is_string()) stop_on_catalog_fault("an item has no string name");
    if (is_supported_item_id(id)) names.insert(*name->if_string());
  }
  return names;
}

}  // namespace game_adapter
