/*
 * Builds one complete patch from the pinned catalog and the vanilla tables, then derives the text,
 * archive and slot data that go with it. Placements come first, because the classifications and
 * the buried treasure list are both worked out from them. The finished patch is cached and handed
 * out by value, and the other functions work on whichever patch the caller passes, so a test's
 * changes carry through to the archive and the slot data.
 */
#include "zolvin_patch_fixture/valid_patch.h"

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "game_adapter/patch_values.h"
#include "game_adapter/pinned_catalog.h"
#include "game_adapter/supported_rewards.h"
#include "game_adapter/vanilla_tables.h"
#include "tide_link/json/json_writer.h"
#include "zolvin_patch_fixture/zip_builder.h"

namespace game_adapter_test {

using namespace game_adapter;
using tide_link::JsonArray;
using tide_link::JsonObject;
using tide_link::JsonValue;

namespace {

// Supported rewards that are not one of the fixed weapons, in catalog order: what the other
// placements hold.
std::vector<std::string> free_rewards(const JsonValue& catalog) {
  // Gathered first so that the loop below can leave the fixed weapons out; placing one freely as
  // well would put it in the patch twice.
  std::set<std::string> weapons;
  for (const FixedPlacement& placement : kFixedPlacements) weapons.emplace(placement.item);
  std::vector<std::string> names;
  for (const JsonValue& item : *member_or_null(catalog, "items").if_array()) {
    // Relies on every catalog item having a string name.
    const std::string& name = *item.find("name")->if_string();
    if (is_supported_item_id(catalog_item_id(item)) && !weapons.contains(name)) {
      names.push_back(name);
    }
  }
  return names;
}

// Walks the physical locations in order, giving a fixed location its weapon and any other the next
// unused free reward. With free rewards A and B and locations L1, L2 (fixed) and L3, L1 gets A, L2
// its weapon and L3 gets B.
JsonObject placements(const JsonValue& catalog) {
  std::vector<std::string> rewards = free_rewards(catalog);
  std::size_t next = 0;
  JsonObject items;
  for (const std::string& location : physical_location_names(catalog)) {
    std::string item;
    for (const FixedPlacement& placement : kFixedPlacements) {
      if (placement.location == location) item = placement.item;
    }
    // An empty item means that no fixed placement matched. Since next only moves forward, no entry
    // is used twice, and at() throws if the locations outnumber the free rewards.
    if (item.empty()) item = rewards.at(next++);
    items.insert_or_assign(location, JsonValue(item));
  }
  return items;
}

JsonValue build_valid_patch() {
  const JsonValue catalog = load_pinned_catalog();
  JsonObject patch;
  // Keys only required to be present get a plausible value; the rules overwrite the rest.
  for (const std::string& field : catalog_string_array(catalog, "patch_fields")) {
    patch.insert_or_assign(field, JsonValue(0));
  }
  patch.insert_or_assign("seed", JsonValue("ZV2-7741-HOLLOW"));
  patch.insert_or_assign("slot_name", JsonValue("Brindle"));
  patch.insert_or_assign("slot", JsonValue(3));
  patch.insert_or_assign("apworld_version", JsonValue("0.9.0"));
  patch.insert_or_assign("win_condition", JsonValue(1));
  patch.insert_or_assign("quib_amount", JsonValue(10'000));
  patch.insert_or_assign("treasure_amount", JsonValue(150));
  patch.insert_or_assign("debt", JsonValue(10'000));
  patch.insert_or_assign("trap_percentage", JsonValue(20));
  patch.insert_or_assign("starting_zolvins", JsonValue(10));

  JsonObject caves;
  JsonObject sublevels;
  for (const VanillaCave& cave : kVanillaCaves) {
    // Each cave code maps to itself, which leaves every cave in its own place.
    caves.insert_or_assign(std::string(cave.code), JsonValue(cave.code));
    sublevels.insert_or_assign(std::string(cave.code), vanilla_sublevel_array(cave));
  }
  patch.insert_or_assign("caves", JsonValue(std::move(caves)));
  patch.insert_or_assign("sublevels", JsonValue(std::move(sublevels)));
  patch.insert_or_assign("onion_locations", vanilla_onion_table());

  JsonObject items = placements(catalog);
  JsonObject classifications;
  std::set<std::string> buried;
  // Collected into a set for the lookup made once per placement below.
  for (const std::string& name : catalog_string_array(catalog, "buried_treasure")) {
    buried.insert(name);
  }
  JsonArray buried_locations;
  std::int64_t classification = 0;
  for (const auto& [location, item] : items) {
    classifications.insert_or_assign(location, JsonValue(classification));
    // Cycles through 0, 1, 2, 3 and back to 0, so four placements are enough for each of these
    // values to occur.
    classification = (classification + 1) % 4;
    if (buried.contains(*item.if_string())) {
      // Each entry is a pair of item first, then location, the reverse of the location-to-item
      // direction in items.
      buried_locations.emplace_back(JsonArray{item, JsonValue(location)});
    }
  }
  // Moved only now, because the loop above reads items by reference.
  patch.insert_or_assign("items", JsonValue(std::move(items)));
  patch.insert_or_assign("item_classifications", JsonValue(std::move(classifications)));
  patch.insert_or_assign("buried_treasure_locations", JsonValue(std::move(buried_locations)));
  patch.insert_or_assign("starter_items", JsonValue(JsonArray{}));
  return JsonValue(std::move(patch));
}

}  // namespace

JsonValue valid_patch() {
  // Built on the first call; the language makes concurrent first callers wait for that one
  // initialisation. The const original stays unchanged, so each test starts from the same patch.
  static const JsonValue patch = build_valid_patch();
  return patch;
}

std::string patch_text(const JsonValue& patch) {
  std::string text;
  tide_link::json_write_value(text, patch);
  return text;
}

std::string patch_archive_bytes(const std::string& member_content) {
  // The content is passed on as it is, so a test can also wrap text that is not a valid patch.
  return zip_archive({{"patch.apzol2", member_content, ZipMethod::kDeflate}});
}

bool write_patch_archive(const std::filesystem::path& path, const JsonValue& patch) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << patch_archive_bytes(patch_text(patch));
  // Closing flushes the buffered bytes, so a late write error shows in the stream state only after
  // this. A failed open has already set that state, and the result is false then too.
  out.close();
  return static_cast<bool>(out);
}

JsonValue slot_data_for(const JsonValue& patch) {
  JsonObject slot_data;
  for (const char* key : {"debt", "cave_keys", "progressive_globes", "caves", "onion_locations",
                          "sublevels", "buried_treasure_locations"}) {
    // Read from the patch passed in rather than from valid_patch(), so a changed value appears in
    // the slot data as well.
    slot_data.insert_or_assign(key, member_or_null(patch, key));
  }
  slot_data.insert_or_assign("weapons_in_pool", JsonValue(0));
  return JsonValue(std::move(slot_data));
}

}  // namespace game_adapter_test
