/*
 * Builds the script of a two-slot demo room from the pinned catalog and the fixture's valid patch.
 * Names are the link between the two: the catalog becomes a name-to-id data package, and the
 * patch's location and item names are looked up in it to get the ids the room works with. The
 * result starts from a ready-made one-player room whose slot is overwritten, and a second slot is
 * added as the sender of the demo items. DemoNames turns the same package round, from id to name,
 * for readable output.
 */
#include "local_archipelago_room/demo_room.h"

#include <utility>

#include "game_adapter/patch_values.h"
#include "game_adapter/pinned_catalog.h"
#include "game_adapter/pinned_contract.h"
#include "game_adapter/supported_rewards.h"
#include "zolvin_patch_fixture/valid_patch.h"

namespace local_archipelago_room {

using tide_link::JsonValue;

namespace {

// Any value that is not a string becomes an empty string, so callers need no check of their own.
std::string string_of(const JsonValue& value) {
  return value.if_string() != nullptr ? *value.if_string() : std::string();
}

// The catalog's item and location names as the room's data package. Its checksum follows the
// catalog's APWorld digest, so a cached package of another catalog is never taken for it.
tide_link::GameData catalog_package(const JsonValue& catalog) {
  tide_link::GameData package;
  // The catalog must hold "items" and "locations" as arrays, as both are dereferenced directly. If
  // a name occurs twice, the later entry's id wins.
  for (const JsonValue& item : *game_adapter::member_or_null(catalog, "items").if_array()) {
    package.item_name_to_id.insert_or_assign(
        tide_link::intern(string_of(game_adapter::member_or_null(item, "name"))),
        game_adapter::catalog_item_id(item));
  }
  for (const JsonValue& location : *game_adapter::member_or_null(catalog, "locations").if_array()) {
    const auto id = game_adapter::json_integer(game_adapter::member_or_null(location, "id"));
    package.location_name_to_id.insert_or_assign(
        tide_link::intern(string_of(game_adapter::member_or_null(location, "name"))),
        id.value_or(0));
  }
  package.checksum =
      "catalog-" + string_of(game_adapter::member_or_null(catalog, "apworld_sha256")).substr(0, 16);
  return package;
}

// Each physical location's id and what the patch puts there: the item (by name) and its
// classification, which serves as the item's flags.
std::map<std::int64_t, archipelago_scripted_room::Placement> patch_placements(
    const JsonValue& catalog, const tide_link::GameData& package, std::uint32_t slot) {
  // Kept in a local for the whole function, since items and classes are looked up inside it.
  const JsonValue patch = game_adapter_test::valid_patch();
  const JsonValue& items = game_adapter::member_or_null(patch, "items");
  const JsonValue& classes = game_adapter::member_or_null(patch, "item_classifications");
  std::map<std::int64_t, archipelago_scripted_room::Placement> placements;
  for (const std::string& location : game_adapter::physical_location_names(catalog)) {
    const auto location_id = package.location_name_to_id.find(tide_link::intern(location));
    const auto item_id = package.item_name_to_id.find(
        tide_link::intern(string_of(game_adapter::member_or_null(items, location))));
    // A location is left out when either name has no id in the package; demo_room() then does not
    // list it as missing either.
    if (!location_id || !item_id) continue;
    const auto flags = game_adapter::json_integer(game_adapter::member_or_null(classes, location));
    // Only the low three bits are kept, so a classification of 9 (binary 1001) gives flags 1; one
    // that is absent or not an integer gives 0.
    placements[*location_id] = {.item = *item_id,
                                .for_slot = slot,
                                .flags = static_cast<std::uint8_t>(flags.value_or(0) & 0b111)};
  }
  return placements;
}

}  // namespace

archipelago_scripted_room::RoomScript demo_room() {
  const JsonValue catalog = game_adapter::load_pinned_catalog();
  archipelago_scripted_room::RoomScript script = archipelago_scripted_room::one_player_room();
  script.seed_name = "ZV2-7741-HOLLOW";
  // Drops the packages of the template room, so that the catalog's package is the only one.
  script.data_packages.clear();
  tide_link::GameData package = catalog_package(catalog);

  // A reference into script.slots, so all changes to the player come before the push_back below,
  // which may move the slots.
  archipelago_scripted_room::RoomSlot& player = script.slots.at(0);
  player.slot = kDemoSlot;
  player.name = "Brindle";
  player.checked_locations.clear();
  // Needs the package's name tables, so it must run before the package is moved into the script.
  player.placements = patch_placements(catalog, package, kDemoSlot);
  player.missing_locations.clear();
  // Nothing is checked at the start, so every location with a placement is missing.
  for (const auto& [location, placed] : player.placements) {
    player.missing_locations.push_back(location);
  }
  // Comes from the same patch as the placements, so that the slot data and the items in the room
  // agree.
  player.slot_data = game_adapter_test::slot_data_for(game_adapter_test::valid_patch());
  // DemoNames looks the package up under this same key.
  script.data_packages.emplace(std::string(game_adapter::kGameName), std::move(package));

  archipelago_scripted_room::RoomSlot sender;
  sender.slot = kSendingSlot;
  sender.name = "Quill";
  sender.game = "Zolvin 2";
  script.slots.push_back(std::move(sender));
  return script;
}

std::vector<tide_link::NetworkItem> demo_items() {
  // The player field names the sender: the room reporter counts an item as found in its own world
  // only if this equals kDemoSlot, so these four count as coming from another world.
  return {{.item = 188, .location = 5, .player = kSendingSlot},
          {.item = 501, .location = 6, .player = kSendingSlot},
          {.item = 17, .location = 7, .player = kSendingSlot},
          {.item = 219, .location = 8, .player = kSendingSlot}};
}

// Four checks bring four own items. With the four demo items the script test expects 8 handed and
// 7 applied, one being unsupported.
std::vector<std::int64_t> demo_checked_locations() { return {3, 9, 16, 27}; }

DemoNames::DemoNames(const archipelago_scripted_room::RoomScript& script) {
  const auto game = script.data_packages.find(std::string(game_adapter::kGameName));
  // Without the package both maps stay empty, and each lookup gives its "#id" placeholder.
  if (game == script.data_packages.end()) return;
  // The names are copied, so the script need not outlive this object. If two names share an id,
  // the one visited last is kept.
  for (const auto& [name, id] : game->second.item_name_to_id) items_[id] = name.str();
  for (const auto& [name, id] : game->second.location_name_to_id) locations_[id] = name.str();
}

std::string DemoNames::item(std::int64_t id) const {
  const auto found = items_.find(id);
  return found != items_.end() ? found->second : "<item #" + std::to_string(id) + ">";
}

std::string DemoNames::location(std::int64_t id) const {
  const auto found = locations_.find(id);
  return found != locations_.end() ? found->second : "<location #" + std::to_string(id) + ">";
}

}  // namespace local_archipelago_room
