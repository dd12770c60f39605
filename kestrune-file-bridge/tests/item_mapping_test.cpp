// Item mappings: lookup by id, the capability check, the JSON forms and the reading rules.
#include "kestrune_file_bridge/item_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tide_link/json/json_reader.h"
#include "tide_link/json/json_writer.h"

namespace kestrune_file_bridge {
namespace {

using kestrune_client_core::EffectKind;
using tide_link::JsonObject;
using tide_link::JsonValue;

// Holds one mapping of each kind, with a negative id and a null payload among them, so the tests
// below cover these edges too.
ItemMappings sample_mappings() {
  return {
      {-5, {EffectKind::Repeatable, JsonValue(nullptr)}},
      {7,
       {EffectKind::Permanent, JsonValue(JsonObject{{"name", "Amber Key"}, {"supported", true}})}},
  };
}

TEST(ItemMapping, LookupCopiesTheMappingOrNamesTheUnknownId) {
  const ItemMappings mappings = sample_mappings();
  auto found = lookup_item_mapping(mappings, 7);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, mappings.at(7));
  // Changing the result must not reach the map; a shared payload would show `Changed` in the next
  // line.
  found->payload.if_object()->insert_or_assign("name", "Changed");
  EXPECT_EQ(*mappings.at(7).payload.find("name"), JsonValue("Amber Key"));

  // 999 lies above the known ids, -1 and 0 between -5 and 7, so a search that settled for the
  // nearest id would be caught.
  for (std::int64_t id : {999, -1, 0}) {
    auto missing = lookup_item_mapping(mappings, id);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "unknown AP item " + std::to_string(id) + "; update agreed contract");
  }
  EXPECT_EQ(lookup_item_mapping({}, 1).error(), "unknown AP item 1; update agreed contract");
}

TEST(ItemMapping, EveryKindMustBeAppliedByTheGame) {
  // The flags go by position: the fourth stands for permanent effects, the fifth for repeatable
  // ones. The first three are the same in all three sets, so they do not affect the comparison.
  const Capabilities permanent_only{true, true, false, true, false};
  const Capabilities both{true, true, false, true, true};
  const Capabilities repeatable_only{true, true, false, false, true};
  ItemMappings permanent = {{1, {EffectKind::Permanent, JsonValue()}}};
  EXPECT_TRUE(mappings_fit_capabilities(permanent, permanent_only));
  EXPECT_FALSE(mappings_fit_capabilities(permanent, repeatable_only));
  // One kind the game cannot apply is enough to fail the whole map.
  EXPECT_FALSE(mappings_fit_capabilities(sample_mappings(), permanent_only));
  EXPECT_TRUE(mappings_fit_capabilities(sample_mappings(), both));
  // An empty map fits even a game without capabilities, as there is no mapping that could fail.
  EXPECT_TRUE(mappings_fit_capabilities({}, Capabilities{}));
}

TEST(ItemMapping, JsonValueFormKeysTheMapByDecimalId) {
  std::string text;
  tide_link::json_write_value(text, item_mappings_to_json_value(sample_mappings()));
  // Object keys in JSON are strings, so the ids appear in quotes, with the minus sign kept.
  EXPECT_EQ(text, R"({"-5":{"kind":"Repeatable","payload":null},)"
                  R"("7":{"kind":"Permanent","payload":{"name":"Amber Key","supported":true}}})");
}

TEST(ItemMapping, ReadingRules) {
  struct Case {
    const char* text;
    std::string error;  // empty: reads as `kind` Permanent with payload {"a":1}
  };
  // A record may come as an object in either field order or as an array of kind and payload, and
  // the kind as a string or as an object with a null value. A repeated field is refused even when
  // both values agree, `{}` reports `kind` first, and the names of kinds are case-sensitive.
  const std::vector<Case> cases = {
      {R"({"kind":"Permanent","payload":{"a":1}})", ""},
      {R"({"payload":{"a":1},"kind":"Permanent"})", ""},
      {R"({"kind":{"Permanent":null},"payload":{"a":1}})", ""},
      {R"(["Permanent",{"a":1}])", ""},
      {R"({"payload":{"a":1}})", "missing field `kind`"},
      {R"({"kind":"Permanent"})", "missing field `payload`"},
      {R"({})", "missing field `kind`"},
      {R"({"kind":"Permanent","kind":"Permanent","payload":{}})", "duplicate field `kind`"},
      {R"({"kind":"Permanent","payload":{},"note":1})",
       "unknown field `note`, expected `kind` or `payload`"},
      {R"({"kind":"permanent","payload":{}})",
       "unknown variant `permanent`, expected `Permanent` or `Repeatable`"},
      {R"(["Permanent"])", "invalid length 1, expected struct ItemMapping with 2 elements"},
  };
  for (const Case& c : cases) {
    auto mapping = tide_link::json::read_record_document<ItemMapping>(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(mapping) << c.text << ": " << mapping.error().to_string();
      // The extra parentheses keep the macro from splitting the braced value at its commas.
      EXPECT_EQ(*mapping, (ItemMapping{EffectKind::Permanent, JsonValue(JsonObject{{"a", 1}})}))
          << c.text;
    } else {
      ASSERT_FALSE(mapping) << c.text;
      EXPECT_EQ(mapping.error().message, c.error) << c.text;
    }
  }

  // A payload that is present but null is a value of its own, unlike an absent one, which the
  // table above expects to fail as a missing field.
  auto null_payload =
      tide_link::json::read_record_document<ItemMapping>(R"({"kind":"Repeatable","payload":null})");
  ASSERT_TRUE(null_payload) << null_payload.error().to_string();
  EXPECT_EQ(null_payload->kind, EffectKind::Repeatable);
  EXPECT_TRUE(null_payload->payload.is_null());
}

}  // namespace
}  // namespace kestrune_file_bridge
