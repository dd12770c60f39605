// The patch rules: a valid patch passes, and each rule is shown failing by one mutation of it,
// in rule order, with its exact text.
#include "game_adapter/patch_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "game_adapter/pinned_catalog.h"
#include "game_adapter/vanilla_tables.h"
#include "zolvin_patch_fixture/valid_patch.h"

namespace game_adapter {
namespace {

using game_adapter_test::valid_patch;
using tide_link::JsonArray;
using tide_link::JsonObject;
using tide_link::JsonValue;

// Returns a reference into the patch, so changes made through it alter the patch itself. It needs
// items to be present and an object; otherwise it dereferences a null pointer. It must not be
// called after a mutation has removed or replaced items.
JsonObject& items_of(JsonObject& patch) { return *patch.find("items")->if_object(); }

// A placement that is not one of the fixed weapons, and what it holds.
std::string free_location(JsonObject& patch, std::size_t nth = 0) {
  // Free locations are counted from 0 in the object's key order.
  for (const auto& [location, item] : items_of(patch)) {
    bool fixed = false;
    for (const FixedPlacement& placement : kFixedPlacements)
      fixed |= placement.location == location;
    // nth is lowered only for free locations, because && skips the right side when the location is
    // fixed. With nth = 1 the first free location compares 1 with 0 and lowers nth, and the second
    // one matches and is returned.
    if (!fixed && nth-- == 0) return location;
  }
  // Reached when the patch has no more than nth free locations. The empty string is not a
  // placement, so a caller relies on the patch having enough of them.
  return {};
}

// One row of the table: a change made to a fresh valid patch and the error text that must follow.
// A row should break one rule, or two when it shows which of them is checked first.
struct RuleCase {
  std::string name;
  std::function<void(JsonObject&)> mutate;
  std::string expected;  // empty: the patch still passes
};

// The table is built in parts because some rows come from loops and others need location names
// that are known only at run time. Rows do not affect one another, so their order here serves the
// reader and not the result.
std::vector<RuleCase> rule_cases() {
  // Bounds are tested from both sides: slots 1 and 65535 pass while 0 and 65536 fail. The text
  // tells which step refused the value: 2^63 does not fit a signed 64-bit integer and is reported
  // as no integer, while 2^63-1 is read and then found out of range.
  std::vector<RuleCase> cases = {
      // Required keys, in catalog order.
      {"seed missing", [](JsonObject& p) { p.erase("seed"); },
       "missing original .apzol2 field seed"},
      {"presence-only key missing", [](JsonObject& p) { p.erase("buried_treasure_locations"); },
       "missing original .apzol2 field buried_treasure_locations"},
      {"two keys missing, the earlier named",
       [](JsonObject& p) {
         // Both keys are required. The error names debt although items is erased first, so the
         // order of the required keys decides and not the order of the changes.
         p.erase("items");
         p.erase("debt");
       },
       "missing original .apzol2 field debt"},
      // Seed and slot name.
      {"seed empty", [](JsonObject& p) { p.insert_or_assign("seed", ""); },
       "seed must be a nonempty string"},
      {"seed a number", [](JsonObject& p) { p.insert_or_assign("seed", 5); },
       "seed must be a nonempty string"},
      {"slot_name empty", [](JsonObject& p) { p.insert_or_assign("slot_name", ""); },
       "slot_name must be a nonempty string"},
      {"slot_name null", [](JsonObject& p) { p.insert_or_assign("slot_name", nullptr); },
       "slot_name must be a nonempty string"},
      // Slot number.
      {"slot 0", [](JsonObject& p) { p.insert_or_assign("slot", 0); }, "invalid AP slot"},
      {"slot 1", [](JsonObject& p) { p.insert_or_assign("slot", 1); }, ""},
      {"slot 65535", [](JsonObject& p) { p.insert_or_assign("slot", 65'535); }, ""},
      {"slot 65536", [](JsonObject& p) { p.insert_or_assign("slot", 65'536); }, "invalid AP slot"},
      {"slot -1", [](JsonObject& p) { p.insert_or_assign("slot", -1); }, "invalid AP slot"},
      {"slot 7.0", [](JsonObject& p) { p.insert_or_assign("slot", 7.0); },
       "slot must be an integer"},
      {"slot as text", [](JsonObject& p) { p.insert_or_assign("slot", "3"); },
       "slot must be an integer"},
      {"slot 2^63", [](JsonObject& p) { p.insert_or_assign("slot", std::uint64_t{1} << 63); },
       "slot must be an integer"},
      {"slot 2^63-1",
       [](JsonObject& p) { p.insert_or_assign("slot", std::numeric_limits<std::int64_t>::max()); },
       "invalid AP slot"},
      // The goal options.
      {"win_condition 3", [](JsonObject& p) { p.insert_or_assign("win_condition", 3); },
       "goal outside original option range"},
      {"win_condition 2", [](JsonObject& p) { p.insert_or_assign("win_condition", 2); }, ""},
      {"win_condition 1.5", [](JsonObject& p) { p.insert_or_assign("win_condition", 1.5); },
       "win_condition must be an integer"},
      {"quib_amount -1", [](JsonObject& p) { p.insert_or_assign("quib_amount", -1); },
       "goal outside original option range"},
      {"quib_amount 26985", [](JsonObject& p) { p.insert_or_assign("quib_amount", 26'985); }, ""},
      {"quib_amount 26986", [](JsonObject& p) { p.insert_or_assign("quib_amount", 26'986); },
       "goal outside original option range"},
      {"treasure_amount 0", [](JsonObject& p) { p.insert_or_assign("treasure_amount", 0); },
       "goal outside original option range"},
      {"treasure_amount 202", [](JsonObject& p) { p.insert_or_assign("treasure_amount", 202); },
       "goal outside original option range"},
      {"treasure_amount null",
       [](JsonObject& p) { p.insert_or_assign("treasure_amount", nullptr); },
       "treasure_amount must be an integer"},
  };

  // Each key the pilot pins to 0, one past its bound and as a float.
  for (const char* key :
       {"cave_rando", "death_link", "boss_rando", "enemy_rando", "boss_and_enemy_rando",
        "sublevel_shuffle", "onion_shuffle", "progressive_globes", "cave_keys",
        "treasure_collection_checks", "quib_collection_checks", "show_item_types"}) {
    // The string is captured by copy in the lambdas below, so each row keeps its own key after the
    // loop has moved on, and it allows the texts to be joined with +.
    std::string k = key;
    // The value 1 is an integer, so it gets past the type check and fails on its value, for
    // example with "pilot supports boss_rando=0 only".
    cases.push_back({k + " 1", [k](JsonObject& p) { p.insert_or_assign(k, 1); },
                     "pilot supports " + k + "=0 only"});
    // The value 0.0 equals zero but is a float, so the type check refuses it before its value is
    // compared.
    cases.push_back({k + " 0.0", [k](JsonObject& p) { p.insert_or_assign(k, 0.0); },
                     k + " must be an integer"});
  }

  const std::vector<RuleCase> later = {
      {"zero keys checked in order",
       [](JsonObject& p) {
         // The two keys are set in the reverse of the order they are checked in, so the expected
         // text shows that boss_rando is looked at first.
         p.insert_or_assign("show_item_types", 1);
         p.insert_or_assign("boss_rando", 1);
       },
       "pilot supports boss_rando=0 only"},
      // Debt.
      {"debt 0", [](JsonObject& p) { p.insert_or_assign("debt", 0); },
       "debt outside original range"},
      {"debt 15000", [](JsonObject& p) { p.insert_or_assign("debt", 15'000); }, ""},
      {"debt 15001", [](JsonObject& p) { p.insert_or_assign("debt", 15'001); },
       "debt outside original range"},
      {"debt 1e3", [](JsonObject& p) { p.insert_or_assign("debt", 1e3); },
       "debt must be an integer"},
      {"slot checked before debt",
       [](JsonObject& p) {
         // Both values are out of range. The slot text must win, which pins the slot rule ahead of
         // the debt rule.
         p.insert_or_assign("debt", 0);
         p.insert_or_assign("slot", 0);
       },
       "invalid AP slot"},
      // Caves.
      {"caves an array", [](JsonObject& p) { p.insert_or_assign("caves", JsonArray{}); },
       "caves must be an object"},
      {"cave remapped",
       [](JsonObject& p) { p.find("caves")->if_object()->insert_or_assign("TB", "MC"); },
       "pilot requires vanilla cave mapping"},
      {"cave missing", [](JsonObject& p) { p.find("caves")->if_object()->erase("DSP"); },
       "pilot requires vanilla cave mapping"},
      {"fifteenth cave",
       [](JsonObject& p) { p.find("caves")->if_object()->insert_or_assign("XX", "XX"); },
       "pilot requires vanilla cave mapping"},
      // Onions.
      {"onions swapped",
       [](JsonObject& p) {
         // The swap keeps the same keys and the same set of colours, so it is caught only if each
         // key is compared with its own value.
         JsonObject& onions = *p.find("onion_locations")->if_object();
         onions.insert_or_assign("HV", "blue");
         onions.insert_or_assign("MW", "red");
       },
       "pilot requires vanilla onion mapping"},
      {"onions null", [](JsonObject& p) { p.insert_or_assign("onion_locations", nullptr); },
       "pilot requires vanilla onion mapping"},
      {"fourth onion",
       [](JsonObject& p) {
         // The three vanilla entries stay correct here, so the extra key must be what fails: the
         // mapping has to be equal, not just contain the expected entries.
         p.find("onion_locations")->if_object()->insert_or_assign("ER", "purple");
       },
       "pilot requires vanilla onion mapping"},
      // Sublevels.
      {"sublevels an array", [](JsonObject& p) { p.insert_or_assign("sublevels", JsonArray{}); },
       "sublevels must be an object"},
      {"sublevels 0.0",
       [](JsonObject& p) {
         // The number 0.0 has the value of the vanilla 0 but is a float, and the comparison treats
         // the two as different.
         p.find("sublevels")->if_object()->insert_or_assign("TB", JsonArray{0.0, 1});
       },
       "pilot requires vanilla sublevel mapping"},
      {"sublevel dropped",
       [](JsonObject& p) {
         // A shorter list must fail even though the entry that is left is right.
         p.find("sublevels")->if_object()->insert_or_assign("TB", JsonArray{0});
       },
       "pilot requires vanilla sublevel mapping"},
      {"sublevels reordered",
       [](JsonObject& p) {
         // The same numbers in another order must fail, so the lists are compared as sequences and
         // not as sets.
         p.find("sublevels")->if_object()->insert_or_assign("TB", JsonArray{1, 0});
       },
       "pilot requires vanilla sublevel mapping"},
      {"cave without sublevels",
       [](JsonObject& p) { p.find("sublevels")->if_object()->erase("GQ"); },
       "pilot requires vanilla sublevel mapping"},
      // Every physical placement.
      {"items an array", [](JsonObject& p) { p.insert_or_assign("items", JsonArray{}); },
       "items must be an object"},
      {"placement missing", [](JsonObject& p) { items_of(p).erase(free_location(p)); },
       "pilot requires all 201 original physical placements"},
      {"placement renamed",
       [](JsonObject& p) {
         // Adding a space to one key keeps the number of placements at 201, so a check of the
         // count alone would let this patch through.
         std::string location = free_location(p);
         // The item is copied before the erase, since a pointer from find must not be used once
         // its entry is gone.
         JsonValue item = *items_of(p).find(location);
         items_of(p).erase(location);
         items_of(p).insert_or_assign(location + " ", item);
       },
       "pilot requires all 201 original physical placements"},
      {"extra placement",
       [](JsonObject& p) { items_of(p).insert_or_assign("Treasures Recovered 1", "Remote"); },
       "pilot requires all 201 original physical placements"},
      // What a placement may hold.
      {"item of another world",
       [](JsonObject& p) { items_of(p).insert_or_assign(free_location(p), "Remote"); }, ""},
      {"supported item at another supported item's place",
       [](JsonObject& p) {
         // Two free locations trade their items. The same items remain in play and the fixed
         // weapons are not touched, so the patch stays valid: shuffling supported items is
         // allowed.
         std::string a = free_location(p, 0);
         std::string b = free_location(p, 1);
         // This copy is needed because the next line overwrites what location a holds.
         JsonValue held_by_a = *items_of(p).find(a);
         items_of(p).insert_or_assign(a, *items_of(p).find(b));
         items_of(p).insert_or_assign(b, held_by_a);
       },
       ""},
  };
  cases.insert(cases.end(), later.begin(), later.end());

  // Placement texts name the location and the value written as compact JSON; the keys are
  // visited in ascending byte order, so the first of two faults is the smaller key.
  JsonValue probe = valid_patch();
  // The names are worked out here because the expected texts contain them. They stay right for the
  // patches the cases run on, since those come from the same valid_patch().
  const std::string first = free_location(*probe.if_object(), 0);
  const std::string second = free_location(*probe.if_object(), 1);
  // These lambdas capture the names by value. The table is returned and run after this function
  // has ended, when references to its locals would dangle.
  const std::vector<RuleCase> placements = {
      {"unsupported reward placed",
       [first](JsonObject& p) { items_of(p).insert_or_assign(first, "Red Onion"); },
       "unsupported pilot placement at " + first + ": \"Red Onion\""},
      {"number placed", [first](JsonObject& p) { items_of(p).insert_or_assign(first, 5); },
       "unsupported pilot placement at " + first + ": 5"},
      {"object placed",
       [first](JsonObject& p) {
         // An object that contains the word Remote is not the string "Remote", so it is refused
         // and written out whole in the text.
         items_of(p).insert_or_assign(first, JsonObject{{"name", "Remote"}});
       },
       "unsupported pilot placement at " + first + ": {\"name\":\"Remote\"}"},
      {"remote in lower case",
       [first](JsonObject& p) { items_of(p).insert_or_assign(first, "remote"); },
       "unsupported pilot placement at " + first + ": \"remote\""},
      {"two faults, smaller key first",
       [first, second](JsonObject& p) {
         // The larger key is changed first, so an error that followed the order of the changes
         // would name Gust Trap. The expected text names Sleep Trap at the smaller key.
         items_of(p).insert_or_assign(second, "Gust Trap");
         items_of(p).insert_or_assign(first, "Sleep Trap");
       },
       "unsupported pilot placement at " + first + ": \"Sleep Trap\""},
  };
  cases.insert(cases.end(), placements.begin(), placements.end());

  // One text covers a missing, a duplicated and a misplaced weapon, so it is shared by the three
  // cases below.
  const std::string weapons_text =
      "pilot requires the five fixed Titan Skarrow placements; weapons-in-pool is unsupported";
  // In the second case the weapon also stays at its fixed place, so the fault is the extra copy.
  // Among the starter items, Echo Compass is a supported name and passes the name check, yet a
  // patch that starts with it is still refused by the later inventory rule.
  const std::vector<RuleCase> rest = {
      // The fixed weapons.
      {"weapon replaced by another world's item",
       [](JsonObject& p) { items_of(p).insert_or_assign("DSP Arc Lance", "Remote"); },
       weapons_text},
      {"weapon placed twice",
       [](JsonObject& p) { items_of(p).insert_or_assign(free_location(p), "Rimefang Glaive"); },
       weapons_text},
      {"two weapons swapped",
       [](JsonObject& p) {
         // After the swap both weapons are still placed exactly once and both locations still hold
         // a weapon, so the pairing of weapon and location is what fails.
         items_of(p).insert_or_assign("DSP Arc Lance", "Cinder Mortar");
         items_of(p).insert_or_assign("DSP Cinder Mortar", "Arc Lance");
       },
       weapons_text},
      // Starter items.
      {"starter_items an object",
       [](JsonObject& p) { p.insert_or_assign("starter_items", JsonObject{}); },
       "starter_items must be an array"},
      {"starter item a number",
       [](JsonObject& p) { p.insert_or_assign("starter_items", JsonArray{5}); },
       "starter item must be a string"},
      {"unsupported starter item",
       [](JsonObject& p) { p.insert_or_assign("starter_items", JsonArray{"Red Onion"}); },
       "unsupported or repeated starter item Red Onion"},
      {"supported starter item",
       [](JsonObject& p) { p.insert_or_assign("starter_items", JsonArray{"Echo Compass"}); },
       "starting inventory is outside the Vantle pilot"},
      {"repeated starter item",
       [](JsonObject& p) {
         // The repeat is the third entry, and its text wins over the one about the starting
         // inventory. The names are therefore walked to the end before the inventory rule applies.
         p.insert_or_assign("starter_items",
                            JsonArray{"Echo Compass", "Arc Lance", "Echo Compass"});
       },
       "unsupported or repeated starter item Echo Compass"},
      {"starter string checked after an earlier bad name",
       [](JsonObject& p) {
         // The unknown name comes before the number and is the one reported, so entries are
         // checked one at a time, not first for type and then for name.
         p.insert_or_assign("starter_items", JsonArray{"Nothing", 5});
       },
       "unsupported or repeated starter item Nothing"},
      // Classifications.
      {"classifications an array",
       [](JsonObject& p) { p.insert_or_assign("item_classifications", JsonArray{}); },
       "item_classifications must be an object"},
  };
  cases.insert(cases.end(), rest.begin(), rest.end());

  // The integers 4 and -1 lie just outside the accepted range. The others are of the wrong type,
  // including 1.0 and "1", which would be in range if they were converted, and the default
  // JsonValue, which is null.
  for (const JsonValue& bad :
       {JsonValue(4), JsonValue(-1), JsonValue(1.5), JsonValue(1.0), JsonValue("1"), JsonValue()}) {
    std::string written = game_adapter_test::patch_text(bad);
    // Both captures are copies: bad refers into a list that is gone when the loop ends, long
    // before the case runs.
    cases.push_back({"classification " + written,
                     [first, bad](JsonObject& p) {
                       p.find("item_classifications")->if_object()->insert_or_assign(first, bad);
                     },
                     "invalid original item classification mapping"});
  }
  // The highest accepted value; together with the failing 4 above it fixes the upper bound.
  cases.push_back({"classification 3",
                   [first](JsonObject& p) {
                     p.find("item_classifications")->if_object()->insert_or_assign(first, 3);
                   },
                   ""});
  // The placement itself stays, so this shows that a placed location must have a classification.
  // The next case shows the reverse, an entry whose location is not placed, so the two sets of
  // keys must match.
  cases.push_back(
      {"classification missing",
       [first](JsonObject& p) { p.find("item_classifications")->if_object()->erase(first); },
       "invalid original item classification mapping"});
  cases.push_back({"classification for a location not placed",
                   [](JsonObject& p) {
                     p.find("item_classifications")->if_object()->insert_or_assign("Elsewhere", 0);
                   },
                   "invalid original item classification mapping"});
  // The rows own their strings and captured values, so the table can be used after the locals here
  // are gone.
  return cases;
}

TEST(PatchRules, ValidPatchPasses) {
  // The other tests start from this patch. If it fails here, their failures say little about the
  // rule they name.
  auto result = validate_patch(valid_patch());
  EXPECT_TRUE(result) << result.error();
}

TEST(PatchRules, EachMutationFailsWithItsRulesText) {
  for (const RuleCase& c : rule_cases()) {
    // The patch is built anew for every row, so one mutation cannot hide or cause the failure of
    // the next.
    JsonValue patch = valid_patch();
    c.mutate(*patch.if_object());
    auto result = validate_patch(patch);
    // An empty text marks a row on the allowed side of a rule, where the patch must still pass.
    if (c.expected.empty()) {
      EXPECT_TRUE(result) << c.name << ": " << result.error();
    } else {
      // A mutation that wrongly passes ends the whole test, because there is no error to compare;
      // a wrong text is recorded and the loop goes on.
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), c.expected) << c.name;
    }
  }
}

TEST(PatchRules, PatchThatIsNoObjectFailsAtTheFirstRequiredKey) {
  // The name is read from the catalog, so this test follows the list of required keys if its first
  // entry changes.
  const std::string first = catalog_string_array(load_pinned_catalog(), "patch_fields").front();
  // An array, a string and null have no members, so they fail just like an empty object, with a
  // message and not a crash. The array holds a valid patch to show that its contents are not
  // searched.
  for (const JsonValue& patch : {JsonValue(JsonArray{valid_patch()}), JsonValue("patch"),
                                 JsonValue(), JsonValue(JsonObject{})}) {
    auto result = validate_patch(patch);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "missing original .apzol2 field " + first);
  }
}

}  // namespace
}  // namespace game_adapter
