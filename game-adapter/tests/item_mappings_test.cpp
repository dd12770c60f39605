// Item mappings built from catalog items: the payload's members and the supported flag.
#include "game_adapter/item_mappings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game_adapter/pinned_catalog.h"
#include "game_adapter/supported_rewards.h"
#include "tide_link/json/json_reader.h"
#include "tide_link/json/json_writer.h"

namespace game_adapter {
namespace {

using kestrune_client_core::EffectKind;
using tide_link::JsonValue;

// A failed parse is recorded as a nonfatal failure and yields a null value, so the calling test
// runs on and its later checks fail too.
JsonValue parse(const std::string& text) {
  auto value = tide_link::json_read_document(text);
  EXPECT_TRUE(value) << value.error().to_string();
  return value ? std::move(*value) : JsonValue();
}

std::string compact(const JsonValue& value) {
  std::string text;
  tide_link::json_write_value(text, value);
  return text;
}

TEST(ItemMappings, SupportedFlagAtTheEdgesOfEachIdRun) {
  struct Case {
    std::int64_t id;
    bool supported;
  };
  // The flag flips at 188/189, 500/501 and 513/514, so both sides of those steps are listed,
  // together with 0 and -1 below the first run and several ids inside the gap from 189 to 500.
  const Case cases[] = {{0, false},   {1, true},    {188, true},  {189, false}, {218, false},
                        {219, false}, {235, false}, {303, false}, {322, false}, {500, false},
                        {501, true},  {513, true},  {514, false}, {-1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(is_supported_item_id(c.id), c.supported) << c.id;
    // The id is spliced into a minimal item, for example {"id":501,"name":"X"}, so the flag can
    // depend on nothing but the id.
    auto [id, mapping] =
        build_item_payload(parse(R"({"id":)" + std::to_string(c.id) + R"(,"name":"X"})"));
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(*mapping.payload.find("supported"), JsonValue(c.supported)) << c.id;
  }
}

TEST(ItemMappings, PayloadCarriesTheItemsMembersInSortedOrder) {
  auto [id, mapping] = build_item_payload(parse(
      R"({"weight":20,"value":140,"text_id":"kit_echo_compass","native_id":9,"name":"Echo Compass",)"
      R"("id":510,"explorer_kit":1})"));
  EXPECT_EQ(id, 510);
  EXPECT_EQ(mapping.kind, EffectKind::Permanent);
  // Comparing the written text pins the member order as well as the values. The source lists its
  // members in another order, its id comes out as item_id, and text_id is dropped.
  EXPECT_EQ(compact(mapping.payload),
            R"({"explorer_kit":1,"item_id":510,"name":"Echo Compass","native_id":9,)"
            R"("supported":true,"value":140,"weight":20})");

  // Members the item lacks are null; members the payload does not name stay out.
  auto [bare_id, bare] = build_item_payload(parse(R"({"id":219,"name":"Red Onion","extra":1})"));
  EXPECT_EQ(bare_id, 219);
  EXPECT_EQ(compact(bare.payload),
            R"({"explorer_kit":null,"item_id":219,"name":"Red Onion","native_id":null,)"
            R"("supported":false,"value":null,"weight":null})");
}

TEST(ItemMappings, PinnedCatalogYieldsOneMappingPerItem) {
  const JsonValue catalog = load_pinned_catalog();
  const auto mappings = build_item_mappings(*catalog.find("items"));
  EXPECT_EQ(mappings.size(), 238u);
  int supported = 0;
  for (const auto& [id, mapping] : mappings) {
    EXPECT_EQ(mapping.kind, EffectKind::Permanent);
    EXPECT_EQ(*mapping.payload.find("item_id"), JsonValue(id));
    supported += *mapping.payload.find("supported") == JsonValue(true) ? 1 : 0;
  }
  // This agrees with the two id runs: 1 to 188 gives 188 ids and 501 to 513 gives 13, together
  // 201.
  EXPECT_EQ(supported, 201);
  EXPECT_EQ(mappings.begin()->first, 1);
  EXPECT_EQ(mappings.rbegin()->first, 513);
}

TEST(ItemMappings, LaterItemWithTheSameIdWins) {
  const auto mappings =
      build_item_mappings(parse(R"([{"id":7,"name":"First"},{"id":7,"name":"Second"}])"));
  // Ending the test here on a wrong size keeps the lookup of id 7 below from running on an empty
  // map.
  ASSERT_EQ(mappings.size(), 1u);
  EXPECT_EQ(*mappings.at(7).payload.find("name"), JsonValue("Second"));
}

using ItemMappingsDeathTest = ::testing::Test;

// EXPECT_DEATH runs its statement in a child process, so the abort does not end the test program.
// The first item has an id written as the float 1.0, which does not count as an integer; the
// second has a good id but no name.
TEST_F(ItemMappingsDeathTest, ItemWithoutIntegerIdIsACatalogFault) {
  EXPECT_DEATH(build_item_payload(parse(R"({"id":1.0,"name":"X"})")), "generated pinned catalog");
  EXPECT_DEATH(supported_item_names(parse(R"([{"id":1}])")), "generated pinned catalog");
}

}  // namespace
}  // namespace game_adapter
