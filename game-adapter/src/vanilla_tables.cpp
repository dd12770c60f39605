/*
 * Turns the constant onion and cave tables into JSON values.
 */
#include "game_adapter/vanilla_tables.h"

#include <string>

namespace game_adapter {

using tide_link::JsonValue;

JsonValue vanilla_onion_table() {
  tide_link::JsonObject table;
  for (const VanillaOnion& onion : kVanillaOnions) {
    table.insert_or_assign(std::string(onion.area_code), JsonValue(onion.colour));
  }
  return JsonValue(std::move(table));
}

JsonValue vanilla_sublevel_array(const VanillaCave& cave) {
  tide_link::JsonArray sublevels;
  // Sublevels count from zero: a count of 3 gives [0, 1, 2], and a count of 0 gives an empty
  // array.
  for (std::int64_t sublevel = 0; sublevel < cave.sublevel_count; ++sublevel) {
    sublevels.emplace_back(sublevel);
  }
  return JsonValue(std::move(sublevels));
}

}  // namespace game_adapter
