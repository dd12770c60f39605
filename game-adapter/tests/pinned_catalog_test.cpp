// The embedded catalog against every structure, count and invariant the adapter relies on.
#include "game_adapter/pinned_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game_adapter/patch_values.h"
#include "game_adapter/supported_rewards.h"
#include "game_adapter/vanilla_tables.h"
#include "tide_link/json/json_reader.h"

namespace game_adapter {
namespace {

using tide_link::JsonArray;
using tide_link::JsonObject;
using tide_link::JsonValue;

// The static is parsed on the first call and lives until the process ends, so the references and
// pointers that the helpers and tests take into it stay valid. It is const, so no test can change
// what another one sees.
const JsonValue& catalog() {
  static const JsonValue parsed = load_pinned_catalog();
  return parsed;
}

// A missing key records a failure here, but a member of the wrong type comes back as the empty
// object without one. Callers therefore check the size before looping, since a loop over nothing
// would pass. The fallback is static so that the returned reference outlives the call.
const JsonObject& object_member(const JsonValue& value, const char* key) {
  const JsonValue* member = value.find(key);
  EXPECT_NE(member, nullptr) << key;
  static const JsonObject empty;
  return member != nullptr && member->is_object() ? *member->if_object() : empty;
}

// Works like object_member, with the same silent fallback for a member that is no array. Tests
// that index into the result assert its size first, because the fallback has no elements.
const JsonArray& array_member(const JsonValue& value, const char* key) {
  const JsonValue* member = value.find(key);
  EXPECT_NE(member, nullptr) << key;
  static const JsonArray empty;
  return member != nullptr && member->is_array() ? *member->if_array() : empty;
}

std::string string_member(const JsonValue& value, const char* key) {
  const JsonValue* member = value.find(key);
  return member != nullptr && member->is_string() ? *member->if_string() : std::string("<none>");
}

// The failure is not fatal, so a test goes on with -999999 after a missing or non-integer member.
// Later range checks on that number may fail as well; the first message, with key and name, is the
// one to read.
std::int64_t integer_member(const JsonValue& value, const char* key) {
  const JsonValue* member = value.find(key);
  auto integer = member != nullptr ? json_integer(*member) : std::nullopt;
  EXPECT_TRUE(integer.has_value()) << key << " in " << string_member(value, "name");
  return integer.value_or(-999'999);
}

// Comparing the result with a literal set pins the exact shape of an object: a missing member
// fails and so does an extra one, while order plays no part.
std::set<std::string> keys_of(const JsonObject& object) {
  std::set<std::string> keys;
  for (const auto& member : object) keys.insert(member.first);
  return keys;
}

bool is_lower_hex(const std::string& text, std::size_t length) {
  return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Reads the text afresh through the buffered reader instead of using catalog(), because the order
// of the members is under test. The keys are compared as a vector, so a key that is moved, missing
// or extra fails.
TEST(PinnedCatalog, TextIsOneObjectWithItsFourteenMembersInSortedOrder) {
  auto buffered = tide_link::json_read_buffered_document(pinned_catalog_text());
  ASSERT_TRUE(buffered) << buffered.error().to_string();
  const auto* members = buffered->if_object();
  ASSERT_NE(members, nullptr);
  std::vector<std::string> keys;
  for (const auto& member : *members) keys.push_back(member.key);
  const std::vector<std::string> expected = {
      "apworld_sha256", "buried_treasure", "caves",       "explorer_kit_treasure", "game",
      "items",          "locations",       "metadata",    "option_fields",         "options",
      "patch_fields",   "release",         "slot_fields", "source_hashes"};
  EXPECT_EQ(keys, expected);
}

TEST(PinnedCatalog, ScalarsAndDigests) {
  EXPECT_EQ(string_member(catalog(), "game"), "Zolvin 2");
  EXPECT_EQ(string_member(catalog(), "release"), "v0.9.1");
  EXPECT_TRUE(is_lower_hex(string_member(catalog(), "apworld_sha256"), 64));

  const JsonObject& hashes = object_member(catalog(), "source_hashes");
  // The count comes first because the loop below would accept an empty object. It also fails when
  // a source file is added or dropped without this test being updated.
  EXPECT_EQ(hashes.size(), 6u);
  for (const auto& [file, digest] : hashes) {
    EXPECT_TRUE(digest.is_string() && is_lower_hex(*digest.if_string(), 64)) << file;
  }

  const JsonValue& metadata = *catalog().find("metadata");
  EXPECT_EQ(string_member(metadata, "game"), "Zolvin 2");
  // The metadata holds 0.9.0 while the release above is v0.9.1. They are two separate values and
  // must not be brought into line with each other.
  EXPECT_EQ(string_member(metadata, "world_version"), "0.9.0");
  const JsonArray& authors = array_member(metadata, "authors");
  EXPECT_FALSE(authors.empty());
  for (const JsonValue& author : authors) EXPECT_TRUE(author.is_string());
}

TEST(PinnedCatalog, ItemIdsFormFourRunsWithTheirNativeIds) {
  const JsonArray& items = array_member(catalog(), "items");
  ASSERT_EQ(items.size(), 238u);
  std::vector<std::int64_t> ids;
  // Native ids start again at 0 for the explorer kit: id 1 gives the pair (0, 0) and id 501 gives
  // (1, 0). Only the pair identifies an item, so uniqueness is checked on both numbers together.
  std::set<std::pair<std::int64_t, std::int64_t>> kit_and_native;
  std::set<std::string> names;
  for (const JsonValue& item : items) {
    ASSERT_TRUE(item.is_object());
    // Fatal, because the checks that follow look members up and use them without testing for
    // absence.
    ASSERT_EQ(keys_of(*item.if_object()),
              (std::set<std::string>{"explorer_kit", "id", "name", "native_id", "text_id", "value",
                                     "weight"}));
    const std::int64_t id = integer_member(item, "id");
    const std::int64_t kit = integer_member(item, "explorer_kit");
    const std::int64_t native = integer_member(item, "native_id");
    ids.push_back(id);
    EXPECT_EQ(kit, id >= 501 ? 1 : 0) << id;
    // Id 188 is outside the kit and must have native id 187; id 513 is in the kit and must have
    // 513 - 501 = 12.
    EXPECT_EQ(native, kit == 1 ? id - 501 : id - 1) << id;
    EXPECT_TRUE(kit_and_native.emplace(kit, native).second) << id;
    // Names must be unique because the kit list, the buried treasures and the fixed placements
    // refer to items by name alone.
    EXPECT_TRUE(names.insert(string_member(item, "name")).second) << id;
    EXPECT_TRUE(item.find("text_id")->is_string()) << id;
    const std::int64_t value = integer_member(item, "value");
    const std::int64_t weight = integer_member(item, "weight");
    EXPECT_TRUE(value >= 0 && value <= 3000) << id;
    EXPECT_TRUE(weight >= 0 && weight <= 1000) << id;
  }
  std::vector<std::int64_t> expected;
  // Both ends of each run are included: 188 + 17 + 20 + 13 = 238, the size asserted above. The
  // comparison after the loop is between vectors, so the items must also stand in ascending id
  // order.
  for (auto [first, last] : {std::pair{1, 188}, {219, 235}, {303, 322}, {501, 513}}) {
    for (std::int64_t id = first; id <= last; ++id) expected.push_back(id);
  }
  EXPECT_EQ(ids, expected);
  // Leaves 37 of the 238 names unsupported. A change to the rule for supported rewards shows up
  // here first.
  EXPECT_EQ(supported_item_names(*catalog().find("items")).size(), 201u);
}

TEST(PinnedCatalog, ExplorerKitAndBuriedTreasureNameItems) {
  std::map<std::string, std::int64_t> kit_of;
  for (const JsonValue& item : array_member(catalog(), "items")) {
    kit_of[string_member(item, "name")] = integer_member(item, "explorer_kit");
  }
  std::vector<std::string> kit_names;
  for (const JsonValue& item : array_member(catalog(), "items")) {
    if (integer_member(item, "explorer_kit") == 1) kit_names.push_back(string_member(item, "name"));
  }
  // Compared as vectors: the kit list must name the same items as the explorer_kit flags and in
  // the same order as the items array. The 13 checked next is the length of the id run 501 to 513.
  EXPECT_EQ(catalog_string_array(catalog(), "explorer_kit_treasure"), kit_names);
  EXPECT_EQ(kit_names.size(), 13u);

  const std::vector<std::string> buried = catalog_string_array(catalog(), "buried_treasure");
  EXPECT_EQ(buried.size(), 17u);
  const std::set<std::string> supported = supported_item_names(*catalog().find("items"));
  for (const std::string& name : buried) {
    EXPECT_TRUE(kit_of.contains(name)) << name;
    // Buried treasures are rewards a valid patch places, so slot data can report them.
    EXPECT_TRUE(supported.contains(name)) << name;
  }
}

TEST(PinnedCatalog, PhysicalLocationsHaveTheirKindsAndMembers) {
  const JsonArray& locations = array_member(catalog(), "locations");
  ASSERT_EQ(locations.size(), 412u);
  const std::set<std::string> colours = {"red", "blue", "yellow", "purple", "white"};
  std::set<std::string> cave_codes;
  for (const auto& member : object_member(catalog(), "caves")) {
    cave_codes.insert(*member.second.if_string());
  }
  std::map<std::string, int> kinds;
  int unlined = 0;
  // Covers only the front part of the array. The entries after kPhysicalLocationCount have a
  // different shape and are checked in the next test.
  for (std::size_t i = 0; i < kPhysicalLocationCount; ++i) {
    const JsonValue& location = locations[i];
    ASSERT_TRUE(location.is_object());
    ASSERT_EQ(keys_of(*location.if_object()),
              (std::set<std::string>{"id", "kind", "line", "name", "ordinal", "zolvin_required",
                                     "purple_white_accessible", "resource", "sublevel"}));
    // Ids count from 1 without gaps, so the entry at index i has id i + 1 and a location can be
    // found by position. Index 0 holds id 1.
    EXPECT_EQ(integer_member(location, "id"), static_cast<std::int64_t>(i + 1));
    const std::string kind = string_member(location, "kind");
    const std::string name = string_member(location, "name");
    ++kinds[kind];
    const std::int64_t line = integer_member(location, "line");
    // A line of -1 marks a location that has none; 0 is not accepted as a substitute. The total is
    // compared with 5 after the loop, and the vanilla table test ties these same locations to the
    // fixed placements.
    unlined += line == -1 ? 1 : 0;
    EXPECT_TRUE(line == -1 || line > 0) << name;
    const std::int64_t ordinal = integer_member(location, "ordinal");
    EXPECT_TRUE(ordinal >= 0 && ordinal <= 6) << name;
    const JsonArray& required = array_member(location, "zolvin_required");
    EXPECT_LE(required.size(), 2u) << name;
    for (const JsonValue& colour : required) {
      EXPECT_TRUE(colour.is_string() && colours.contains(*colour.if_string())) << name;
    }
    EXPECT_TRUE(location.find("purple_white_accessible")->is_bool()) << name;
    EXPECT_TRUE(location.find("resource")->is_string()) << name;
    const std::int64_t sublevel = integer_member(location, "sublevel");
    if (kind == "cave" || kind == "cave_enemy") {
      EXPECT_TRUE(sublevel >= 1 && sublevel <= 15) << name;
      // The text before the first space of a cave location's name must be one of the codes in the
      // caves member. A name without a space is looked up whole.
      EXPECT_TRUE(cave_codes.contains(name.substr(0, name.find(' ')))) << name;
    } else {
      EXPECT_EQ(sublevel, 0) << name;
    }
  }
  // The counts add up to 22 + 4 + 117 + 58 = 201. Comparing the whole map also makes an unknown
  // kind fail, since it would appear as an additional entry.
  EXPECT_EQ(kinds,
            (std::map<std::string, int>{
                {"overworld", 22}, {"overworld_enemy", 4}, {"cave", 117}, {"cave_enemy", 58}}));
  EXPECT_EQ(unlined, 5);
  const std::vector<std::string> names = physical_location_names(catalog());
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), kPhysicalLocationCount);
}

TEST(PinnedCatalog, ThresholdLocationsFollowThePlacements) {
  const JsonArray& locations = array_member(catalog(), "locations");
  ASSERT_EQ(locations.size(), 412u);
  for (std::size_t i = kPhysicalLocationCount; i < locations.size(); ++i) {
    const JsonValue& location = locations[i];
    const std::int64_t id = static_cast<std::int64_t>(i + 1);
    ASSERT_TRUE(location.is_object());
    // Threshold entries carry no line, sublevel or other placement data, so code that reads those
    // members must stop at kPhysicalLocationCount.
    ASSERT_EQ(keys_of(*location.if_object()), (std::set<std::string>{"id", "kind", "name"}));
    EXPECT_EQ(integer_member(location, "id"), id);
    // With 201 physical locations ahead of them, ids 202 to 402 are 201 treasure thresholds and
    // ids 403 to 412 are 10 debt thresholds.
    EXPECT_EQ(string_member(location, "kind"), id <= 402 ? "treasure_threshold" : "debt_threshold");
    EXPECT_TRUE(location.find("name")->is_string());
  }
}

TEST(PinnedCatalog, CavesAreFourCharacterTagsWithShortCodes) {
  const JsonObject& caves = object_member(catalog(), "caves");
  EXPECT_EQ(caves.size(), 14u);
  for (const auto& [key, code] : caves) {
    // The key is a number written as text, so the JSON reader parses it. The 32-bit limit matters
    // because the loop below looks at four bytes and would miss higher ones.
    auto tag = tide_link::json_read_document(key);
    ASSERT_TRUE(tag && tag->is_unsigned() && *tag->if_unsigned() <= 0xFFFFFFFFu) << key;
    // Writing the number back must give the same text. This refuses spellings the reader accepts,
    // such as a key with blanks around the digits.
    EXPECT_EQ(std::to_string(*tag->if_unsigned()), key) << "plain decimal";
    // Takes the bytes from the highest down. The key 1094861636 is 0x41424344 and gives 0x41,
    // 0x42, 0x43, 0x44, the characters ABCD. Blanks and control characters fall outside the
    // accepted range.
    for (int shift = 24; shift >= 0; shift -= 8) {
      const auto byte = static_cast<unsigned char>((*tag->if_unsigned() >> shift) & 0xFF);
      EXPECT_TRUE(byte >= 0x21 && byte <= 0x7E) << key;
    }
    ASSERT_TRUE(code.is_string());
    EXPECT_TRUE(code.if_string()->size() >= 2 && code.if_string()->size() <= 4) << key;
  }
}

TEST(PinnedCatalog, VanillaTablesAgreeWithTheCatalog) {
  std::set<std::string> catalog_codes;
  for (const auto& member : object_member(catalog(), "caves")) {
    catalog_codes.insert(*member.second.if_string());
  }
  std::set<std::string> table_codes;
  for (const VanillaCave& cave : kVanillaCaves) table_codes.emplace(cave.code);
  EXPECT_EQ(table_codes, catalog_codes);

  std::map<std::string, std::int64_t> deepest;
  std::set<std::pair<std::string, std::string>> unlined;
  const JsonArray& locations = array_member(catalog(), "locations");
  for (std::size_t i = 0; i < kPhysicalLocationCount; ++i) {
    const JsonValue& location = locations[i];
    const std::string kind = string_member(location, "kind");
    const std::string name = string_member(location, "name");
    const bool in_cave = kind == "cave" || kind == "cave_enemy";
    if (in_cave) {
      for (const VanillaCave& cave : kVanillaCaves) {
        // The space belongs to the prefix: without it a two-character code would also match names
        // whose longer code begins with the same characters.
        if (name.starts_with(std::string(cave.code) + " ")) {
          // A new map entry starts at 0, so the first location seen sets the depth and deeper ones
          // raise it. A cave that no location names stays at 0 and fails the sublevel_count
          // comparison below.
          deepest[std::string(cave.code)] =
              std::max(deepest[std::string(cave.code)], integer_member(location, "sublevel"));
        }
      }
    }
    if (integer_member(location, "line") == -1) {
      ASSERT_TRUE(in_cave) << name;
      // Pairs the full location name with the text after its first space, which has to be the name
      // of the item placed there.
      unlined.emplace(name, name.substr(name.find(' ') + 1));
    }
  }
  for (const VanillaCave& cave : kVanillaCaves) {
    EXPECT_EQ(deepest[std::string(cave.code)], cave.sublevel_count) << cave.code;
    EXPECT_TRUE(cave.sublevel_count >= 2 && cave.sublevel_count <= 15) << cave.code;
  }

  std::set<std::pair<std::string, std::string>> fixed;
  for (const FixedPlacement& placement : kFixedPlacements) {
    fixed.emplace(placement.location, placement.item);
  }
  // Equality of the sets works both ways: a location without a line needs a fixed placement, and a
  // fixed placement may not name a location that has a line.
  EXPECT_EQ(fixed, unlined);
  const std::set<std::string> supported = supported_item_names(*catalog().find("items"));
  for (const FixedPlacement& placement : kFixedPlacements) {
    EXPECT_TRUE(supported.contains(std::string(placement.item))) << placement.item;
  }

  std::set<std::string> onion_colours;
  for (const VanillaOnion& onion : kVanillaOnions) onion_colours.emplace(onion.colour);
  EXPECT_EQ(onion_colours, (std::set<std::string>{"red", "blue", "yellow"}));
}

TEST(PinnedCatalog, PatchAndSlotFieldsHoldTheKeysTheRulesRead) {
  const std::vector<std::string> patch_fields = catalog_string_array(catalog(), "patch_fields");
  EXPECT_EQ(patch_fields.size(), 32u);
  // The vector size alone would not reveal a repeated key, so the number of distinct keys must be
  // 32 as well.
  EXPECT_EQ(std::set<std::string>(patch_fields.begin(), patch_fields.end()).size(), 32u);
  // Kept by hand: a key that the patch rules start to read belongs in this list, and the count
  // asserted below it goes up with it. The remaining 7 of the 32 patch fields are covered only by
  // the counts above.
  const std::vector<std::string> read_by_rules = {"seed",
                                                  "slot_name",
                                                  "slot",
                                                  "win_condition",
                                                  "quib_amount",
                                                  "treasure_amount",
                                                  "cave_rando",
                                                  "death_link",
                                                  "boss_rando",
                                                  "enemy_rando",
                                                  "boss_and_enemy_rando",
                                                  "sublevel_shuffle",
                                                  "onion_shuffle",
                                                  "progressive_globes",
                                                  "cave_keys",
                                                  "treasure_collection_checks",
                                                  "quib_collection_checks",
                                                  "show_item_types",
                                                  "debt",
                                                  "caves",
                                                  "onion_locations",
                                                  "sublevels",
                                                  "items",
                                                  "starter_items",
                                                  "item_classifications"};
  ASSERT_EQ(read_by_rules.size(), 25u);
  for (const std::string& key : read_by_rules) {
    EXPECT_NE(std::find(patch_fields.begin(), patch_fields.end(), key), patch_fields.end()) << key;
  }

  const std::vector<std::string> slot_fields = catalog_string_array(catalog(), "slot_fields");
  EXPECT_EQ(
      std::set<std::string>(slot_fields.begin(), slot_fields.end()),
      (std::set<std::string>{"debt", "cave_keys", "progressive_globes", "caves", "onion_locations",
                             "sublevels", "weapons_in_pool", "buried_treasure_locations"}));
  // The set comparison hides repeats, so the plain count makes sure that none of the eight fields
  // is listed twice.
  EXPECT_EQ(slot_fields.size(), 8u);
}

// Choice values of an option: every integer member named option_<choice>.
std::set<std::int64_t> choice_values(const JsonValue& option) {
  std::set<std::int64_t> values;
  for (const auto& [key, value] : *option.if_object()) {
    // A value that is no integer enters the set as -1. That breaks an exact comparison such as the
    // one for win_condition, but a mere contains(0) check would not notice it.
    if (key.starts_with("option_")) values.insert(json_integer(value).value_or(-1));
  }
  return values;
}

TEST(PinnedCatalog, OptionsDescribeTheirKindsAndTheBoundsTheRulesUse) {
  const JsonObject& fields = object_member(catalog(), "option_fields");
  const JsonArray& options = array_member(catalog(), "options");
  EXPECT_EQ(fields.size(), 25u);
  ASSERT_EQ(options.size(), 25u);

  std::map<std::string, int> bases;
  std::set<std::string> types;
  // Holds pointers into the static catalog, so they remain valid after the loop that fills the
  // map.
  std::map<std::string, const JsonValue*> by_type;
  for (const JsonValue& option : options) {
    const std::string base = string_member(option, "base");
    const std::string type = string_member(option, "type");
    ++bases[base];
    types.insert(type);
    by_type[type] = &option;
    EXPECT_TRUE(option.find("display_name")->is_string()) << type;
    if (base == "Choice") {
      EXPECT_FALSE(choice_values(option).empty()) << type;
    } else if (base == "Range") {
      const std::int64_t start = integer_member(option, "range_start");
      const std::int64_t end = integer_member(option, "range_end");
      const std::int64_t fallback = integer_member(option, "default");
      EXPECT_TRUE(start <= fallback && fallback <= end) << type;
    } else if (base == "OptionCounter") {
      EXPECT_TRUE(option.find("default")->is_object()) << type;
      EXPECT_TRUE(json_integer(*option.find("min")).has_value()) << type;
      EXPECT_TRUE(option.find("valid_keys")->is_array()) << type;
    }
  }
  // 16 + 8 + 1 = 25, so each option has one of the three bases. An option with a new base would
  // pass the branches above unchecked and is caught only by this comparison.
  EXPECT_EQ(bases,
            (std::map<std::string, int>{{"Choice", 16}, {"Range", 8}, {"OptionCounter", 1}}));
  std::set<std::string> field_types;
  for (const auto& [key, type] : fields) field_types.insert(*type.if_string());
  // The link between the two catalog members: a field must name the type of a described option,
  // and an option must be used by a field.
  EXPECT_EQ(types, field_types);

  // Looks up in two steps, from the patch key to the type name in option_fields and from there to
  // the option of that type. A break in either step records a failure under the key.
  auto option_for = [&](const char* key) -> const JsonValue& {
    static const JsonValue none;
    const JsonValue* type = fields.find(key);
    if (type == nullptr || !by_type.contains(*type->if_string())) {
      ADD_FAILURE() << key;
      return none;
    }
    return *by_type[*type->if_string()];
  };
  EXPECT_EQ(choice_values(option_for("win_condition")), (std::set<std::int64_t>{0, 1, 2}));
  struct RangeBound {
    const char* key;
    std::int64_t start;
    std::int64_t end;
  };
  // These limits must agree with the other counts: treasure_amount ends at 201, which is also the
  // number of supported item names.
  for (const RangeBound& bound :
       {RangeBound{"quib_amount", 0, 26'985}, RangeBound{"treasure_amount", 1, 201},
        RangeBound{"debt", 1, 15'000}}) {
    EXPECT_EQ(integer_member(option_for(bound.key), "range_start"), bound.start) << bound.key;
    EXPECT_EQ(integer_member(option_for(bound.key), "range_end"), bound.end) << bound.key;
  }
  for (const char* key :
       {"cave_rando", "death_link", "boss_rando", "enemy_rando", "boss_and_enemy_rando",
        "sublevel_shuffle", "onion_shuffle", "progressive_globes", "cave_keys",
        "treasure_collection_checks", "quib_collection_checks", "show_item_types"}) {
    // Only the presence of 0 is required here; an option may offer further values. win_condition
    // is held to its exact set above.
    EXPECT_TRUE(choice_values(option_for(key)).contains(0)) << key;
  }
}

using PinnedCatalogDeathTest = ::testing::Test;

TEST_F(PinnedCatalogDeathTest, TextThatIsNoObjectStopsTheProgram) {
  // Three ways to fail: text cut off in the middle, valid JSON that is an array, and no text at
  // all. EXPECT_DEATH runs the parse in a child process, so the stop does not end the test
  // program, and it looks for the message in the child's error output.
  for (const char* text : {"{\"items\": [", "[]", ""}) {
    EXPECT_DEATH(parse_catalog_or_stop(text), "generated pinned catalog") << text;
  }
}

}  // namespace
}  // namespace game_adapter
