/*
 * Decides whether a patch is one the pilot can run, by comparing it with the pinned catalog and
 * the vanilla tables. validate_patch runs the checks in a fixed order and returns the first
 * failure, so a patch with several faults reports just one. Cheap checks of fields, options and
 * mappings come first; the placement, starter item and classification checks follow and share the
 * set of supported names and the patch's items object.
 */
#include "game_adapter/patch_rules.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "game_adapter/patch_values.h"
#include "game_adapter/pinned_catalog.h"
#include "game_adapter/supported_rewards.h"
#include "game_adapter/vanilla_tables.h"
#include "tide_link/json/json_writer.h"

namespace game_adapter {
namespace {

using tide_link::Err;
using tide_link::JsonObject;
using tide_link::JsonValue;
using tide_link::ok_status;
using tide_link::Status;

constexpr std::size_t kCaveCount = kVanillaCaves.size();

// An integer option and the range the catalog's options allow it; out of range fails with
// `out_of_range`, in which "{}" stands for the key.
struct BoundedInteger {
  // Both bounds are inclusive: slot 65535 passes and 65536 fails. A rule with min and max both 0
  // pins the option to 0.
  std::string_view key;
  std::int64_t min;
  std::int64_t max;
  std::string_view out_of_range;
};

// In rule order: the slot, the goal options, the options the pilot pins to 0, the debt.
constexpr std::array<BoundedInteger, 17> kBoundedIntegers = {{
    {"slot", 1, 65'535, "invalid AP slot"},
    {"win_condition", 0, 2, "goal outside original option range"},
    {"quib_amount", 0, 26'985, "goal outside original option range"},
    {"treasure_amount", 1, 201, "goal outside original option range"},
    {"cave_rando", 0, 0, "pilot supports {}=0 only"},
    {"death_link", 0, 0, "pilot supports {}=0 only"},
    {"boss_rando", 0, 0, "pilot supports {}=0 only"},
    {"enemy_rando", 0, 0, "pilot supports {}=0 only"},
    {"boss_and_enemy_rando", 0, 0, "pilot supports {}=0 only"},
    {"sublevel_shuffle", 0, 0, "pilot supports {}=0 only"},
    {"onion_shuffle", 0, 0, "pilot supports {}=0 only"},
    {"progressive_globes", 0, 0, "pilot supports {}=0 only"},
    {"cave_keys", 0, 0, "pilot supports {}=0 only"},
    {"treasure_collection_checks", 0, 0, "pilot supports {}=0 only"},
    {"quib_collection_checks", 0, 0, "pilot supports {}=0 only"},
    {"show_item_types", 0, 0, "pilot supports {}=0 only"},
    {"debt", 1, 15'000, "debt outside original range"},
}};

// Replaces the first "{}" only; a pattern without one comes back unchanged, which is how the slot,
// goal and debt texts pass through.
std::string fill_key(std::string_view pattern, std::string_view key) {
  std::string text(pattern);
  if (auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, key);
  return text;
}

// Tests presence alone, so a field holding null passes here and is left to the later checks of its
// type.
Status<> check_required_keys(const JsonValue& patch, const JsonValue& catalog) {
  for (const std::string& name : catalog_string_array(catalog, "patch_fields")) {
    if (patch.find(name) == nullptr) return Err("missing original .apzol2 field " + name);
  }
  return ok_status();
}

Status<> check_bounded_integers(const JsonValue& patch) {
  for (const BoundedInteger& rule : kBoundedIntegers) {
    auto value = patch_integer(patch, rule.key);
    if (!value) return Err(std::move(value).error());
    // For example, cave_rando 1 is above its max of 0 and gives "pilot supports cave_rando=0
    // only".
    if (*value < rule.min || *value > rule.max) return Err(fill_key(rule.out_of_range, rule.key));
  }
  return ok_status();
}

Status<> check_caves(const JsonValue& patch) {
  const JsonObject* caves = member_or_null(patch, "caves").if_object();
  if (caves == nullptr) return Err(std::string("caves must be an object"));
  // The equal count rules out extra caves, and the loop then requires each known code to be
  // present.
  bool vanilla = caves->size() == kCaveCount;
  for (const VanillaCave& cave : kVanillaCaves) {
    const JsonValue* code = caves->find(cave.code);
    // Vanilla means that each cave code maps to itself; the null test must come before the
    // dereference.
    vanilla = vanilla && code != nullptr && *code == JsonValue(cave.code);
  }
  if (!vanilla) return Err(std::string("pilot requires vanilla cave mapping"));
  return ok_status();
}

Status<> check_onions(const JsonValue& patch) {
  // A missing member is compared as null, so it is refused with the same text as a changed
  // mapping.
  if (member_or_null(patch, "onion_locations") != vanilla_onion_table()) {
    return Err(std::string("pilot requires vanilla onion mapping"));
  }
  return ok_status();
}

Status<> check_sublevels(const JsonValue& patch) {
  const JsonObject* sublevels = member_or_null(patch, "sublevels").if_object();
  if (sublevels == nullptr) return Err(std::string("sublevels must be an object"));
  bool vanilla = sublevels->size() == kCaveCount;
  for (const VanillaCave& cave : kVanillaCaves) {
    const JsonValue* levels = sublevels->find(cave.code);
    // The whole array has to match, so a reordered, missing or additional sublevel counts as a
    // change.
    vanilla = vanilla && levels != nullptr && *levels == vanilla_sublevel_array(cave);
  }
  if (!vanilla) return Err(std::string("pilot requires vanilla sublevel mapping"));
  return ok_status();
}

// Every physical placement present, each holding a supported reward or an
// item of another world, and the five weapons each once, at their own places.
Status<> check_placements(const JsonObject& items, const std::set<std::string>& supported,
                          const JsonValue& catalog) {
  // The right count together with every catalog name being present leaves no room for an unknown
  // location, as long as the catalog's names are distinct.
  bool complete = items.size() == kPhysicalLocationCount;
  for (const std::string& location : physical_location_names(catalog)) {
    complete = complete && items.contains(location);
  }
  if (!complete) return Err(std::string("pilot requires all 201 original physical placements"));

  for (const auto& [location, item] : items) {
    const std::string* name = item.if_string();
    // "Remote" marks an item of another world and is accepted without being in the supported set.
    // The null test covers values that are not strings.
    if (name == nullptr || (*name != "Remote" && !supported.contains(*name))) {
      std::string written;
      // The value is written as JSON so that one of any type can be shown: a number 5 appears as
      // 5, a string in its quotes.
      tide_link::json_write_value(written, item);
      return Err("unsupported pilot placement at " + location + ": " + written);
    }
  }

  for (const FixedPlacement& placement : kFixedPlacements) {
    const JsonValue weapon(placement.item);
    const JsonValue* placed = items.find(placement.location);
    std::size_t occurrences = 0;
    // Counts over all locations, because finding the weapon at its own place does not rule out a
    // second copy elsewhere. A weapon in its place and also at one other location has 2
    // occurrences and is refused.
    for (const auto& member : items) occurrences += member.second == weapon ? 1 : 0;
    if (placed == nullptr || *placed != weapon || occurrences != 1) {
      return Err(
          std::string("pilot requires the five fixed Titan Skarrow placements; weapons-in-pool is "
                      "unsupported"));
    }
  }
  return ok_status();
}

Status<> check_starter_items(const JsonValue& patch, const std::set<std::string>& supported) {
  const tide_link::JsonArray* starters = member_or_null(patch, "starter_items").if_array();
  if (starters == nullptr) return Err(std::string("starter_items must be an array"));
  std::set<std::string> seen;
  for (const JsonValue& starter : *starters) {
    const std::string* name = starter.if_string();
    if (name == nullptr) return Err(std::string("starter item must be a string"));
    // insert reports false for a name already seen, so the second copy of a supported item fails
    // here.
    if (!supported.contains(*name) || !seen.insert(*name).second) {
      return Err("unsupported or repeated starter item " + *name);
    }
  }
  // Any starter item is refused in the end. The loop runs first so that a wrong type, an
  // unsupported name or a repeat gets its own, more exact message.
  if (!starters->empty()) return Err(std::string("starting inventory is outside the Vantle pilot"));
  return ok_status();
}

Status<> check_classifications(const JsonValue& patch, const JsonObject& items) {
  const JsonObject* classes = member_or_null(patch, "item_classifications").if_object();
  if (classes == nullptr) return Err(std::string("item_classifications must be an object"));
  const std::string invalid = "invalid original item classification mapping";
  // check_placements has already fixed the number of items at this same count, so equal sizes and
  // a classification for each item's location mean that both objects have exactly the same keys.
  if (classes->size() != kPhysicalLocationCount) return Err(invalid);
  for (const auto& member : items) {
    const JsonValue* classification = classes->find(member.first);
    if (classification == nullptr) return Err(invalid);
    // A value that is not an integer becomes -1 and so fails the range test below, which accepts 0
    // to 3.
    const std::int64_t value = json_integer(*classification).value_or(-1);
    if (value < 0 || value > 3) return Err(invalid);
  }
  return ok_status();
}

}  // namespace

Status<> validate_patch(const JsonValue& patch) {
  // A fault in the catalog itself stops the process, so the errors returned from here on concern
  // the patch alone.
  const JsonValue catalog = load_pinned_catalog();
  if (auto s = check_required_keys(patch, catalog); !s) return s;
  if (auto s = patch_nonempty_string(patch, "seed"); !s) return Err(std::move(s).error());
  if (auto s = patch_slot_name(patch); !s) return Err(std::move(s).error());
  if (auto s = check_bounded_integers(patch); !s) return s;
  if (auto s = check_caves(patch); !s) return s;
  if (auto s = check_onions(patch); !s) return s;
  if (auto s = check_sublevels(patch); !s) return s;

  const std::set<std::string> supported = supported_item_names(member_or_null(catalog, "items"));
  // Points into the patch, which must stay unchanged while the remaining checks use it.
  const JsonObject* items = member_or_null(patch, "items").if_object();
  if (items == nullptr) return Err(std::string("items must be an object"));
  if (auto s = check_placements(*items, supported, catalog); !s) return s;
  if (auto s = check_starter_items(patch, supported); !s) return s;
  return check_classifications(patch, *items);
}

}  // namespace game_adapter
