/*
 * Decides whether a server session belongs to the patch this adapter was configured with. The
 * session check compares the slot data with the patch first, then the game, seed and slot number,
 * and only then lets the bridge client pair. The slot-data comparison runs the client's validator,
 * goes through the mirrored keys and ends with the buried treasures, compared as sets. The first
 * check that fails returns its error, so nothing is paired after a mismatch.
 */
#include <set>
#include <string>
#include <utility>

#include "game_adapter/game_adapter.h"
#include "game_adapter/patch_values.h"
#include "game_adapter/pinned_catalog.h"
#include "game_adapter/pinned_contract.h"
#include "game_adapter/slot_data_checks.h"
#include "tide_link/json/json_writer.h"

namespace game_adapter {

using tide_link::Err;
using tide_link::JsonValue;

namespace {

using BuriedPairs = std::set<std::pair<std::string, std::string>>;

// The slot-data members that must equal the patch's, in the order they are compared.
constexpr const char* kMirroredPatchKeys[] = {"debt",  "cave_keys",       "progressive_globes",
                                              "caves", "onion_locations", "sublevels"};

// (treasure, location) for every placement of the patch that holds a buried treasure.
BuriedPairs expected_buried_pairs(const JsonValue& patch, const JsonValue& catalog) {
  std::set<std::string> buried_names;
  // If the catalog's list is not an array, the set stays empty and no pairs are expected at all.
  if (const tide_link::JsonArray* names = member_or_null(catalog, "buried_treasure").if_array()) {
    for (const JsonValue& name : *names) {
      if (const std::string* text = name.if_string()) buried_names.insert(*text);
    }
  }
  BuriedPairs pairs;
  if (const tide_link::JsonObject* items = member_or_null(patch, "items").if_object()) {
    for (const auto& [location, item] : *items) {
      const std::string* name = item.if_string();
      // The patch maps location to item, so the pair is turned round here: {"L1": "T"} with T
      // buried gives (T, L1). The same treasure at two locations gives two pairs.
      if (name != nullptr && buried_names.contains(*name)) pairs.emplace(*name, location);
    }
  }
  return pairs;
}

}  // namespace

tide_link::Status<std::string> validate_slot_data(const kestrune_file_bridge::Profile& /*profile*/,
                                                  const JsonValue& slot_data) {
  if (!slot_data.is_object()) return Err(std::string("AP slot data must be an object"));
  // Only the presence of a field is tested, in the catalog's order, and the first absent one is
  // reported.
  for (const std::string& field : catalog_string_array(load_pinned_catalog(), "slot_fields")) {
    if (slot_data.find(field) == nullptr) {
      std::string message = "missing original AP slot field ";
      // Written as a JSON string, so the field name stands quoted and escaped in the message.
      tide_link::json_write_string(message, field);
      return Err(std::move(message));
    }
  }
  return tide_link::ok_status();
}

std::optional<std::pair<std::string, std::string>> parse_buried_treasure_pair(
    const JsonValue& value) {
  const tide_link::JsonArray* pair = value.if_array();
  // Exactly two elements are required, which keeps the indexing below in range; a longer array is
  // refused, not cut short.
  if (pair == nullptr || pair->size() != 2) return std::nullopt;
  const std::string* treasure = (*pair)[0].if_string();
  const std::string* location = (*pair)[1].if_string();
  if (treasure == nullptr || location == nullptr) return std::nullopt;
  return std::make_pair(*treasure, *location);
}

tide_link::Status<> GameAdapter::check_slot_data_against_patch(const JsonValue& slot_data) {
  if (auto valid = client.run_slot_data_validator(slot_data); !valid) {
    return Err(std::move(valid).error());
  }
  const JsonValue& patch = config.patch;
  for (const char* key : kMirroredPatchKeys) {
    if (!(member_or_null(slot_data, key) == member_or_null(patch, key))) {
      return Err("AP slot " + std::string(key) + " differs from selected .apzol2");
    }
  }
  const auto weapons_in_pool = json_integer(member_or_null(slot_data, "weapons_in_pool"));
  const tide_link::JsonArray* reported =
      member_or_null(slot_data, "buried_treasure_locations").if_array();
  // An empty optional is unequal to 0, so a count that is not an integer is refused together with
  // a non-zero one.
  if (weapons_in_pool != 0 || reported == nullptr) {
    return Err(std::string("unsupported weapons_in_pool or invalid buried treasure mapping"));
  }
  // As sets, the two sides ignore order and repeats: a report of [T, L] given twice still matches
  // a patch with the single pair (T, L).
  BuriedPairs reported_pairs;
  for (const JsonValue& element : *reported) {
    auto pair = parse_buried_treasure_pair(element);
    if (!pair) return Err(std::string("AP buried treasure locations differ from selected .apzol2"));
    reported_pairs.insert(std::move(*pair));
  }
  if (reported_pairs != expected_buried_pairs(patch, config.catalog)) {
    return Err(std::string("AP buried treasure locations differ from selected .apzol2"));
  }
  return tide_link::ok_status();
}

tide_link::Result<kestrune_client_core::SessionIdentity> GameAdapter::check_session_against_patch(
    const kestrune_client_core::ServerSlotIdentity& server, const JsonValue& slot_data) {
  if (auto checked = check_slot_data_against_patch(slot_data); !checked) {
    return Err(std::move(checked).error());
  }
  // Shared by three comparisons, so the text does not tell which of game, seed or slot differed. A
  // patch member that cannot be read returns its own error instead.
  const std::string mismatch = "AP game/seed/slot differs from selected .apzol2";
  if (server.game != kGameName) return Err(mismatch);
  auto seed = patch_nonempty_string(config.patch, "seed");
  if (!seed) return Err(std::move(seed).error());
  if (*seed != server.seed) return Err(mismatch);
  auto slot = patch_integer(config.patch, "slot");
  if (!slot) return Err(std::move(slot).error());
  if (*slot != static_cast<std::int64_t>(server.slot)) return Err(mismatch);
  return client.pair_session(server, slot_data);
}

}  // namespace game_adapter
