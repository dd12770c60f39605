/*
 * Decodes whole frames holding item, location, data storage and invalid-packet replies, and
 * compares the records or the exact error messages. For ReceivedItems the frame is built in
 * layers: `item_with` makes an item with one chosen member, `one_item` puts item text into a
 * packet, and `received` adds the packet name and outer brackets. The other packets are spelled
 * out in their tables. Table rows go through run_packet_cases, where an empty error means the
 * frame must decode. The frames are raw text, so rows can repeat a key or hold numbers beyond 64
 * bits.
 */
#include "tide_link/protocol/item_packets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_test_support.h"
#include "tide_link/protocol/data_storage_replies.h"
#include "tide_link/protocol/invalid_packet.h"

namespace tide_link {
namespace {

using testing::decode_single;
using testing::PacketCase;
using testing::run_packet_cases;

// `body` is a run of members without braces. It must not be empty, because a comma is written
// ahead of it.
std::string received(const std::string& body) {
  return R"([{"cmd":"ReceivedItems",)" + body + "}]";
}
// The text lands inside the list brackets unchanged, so a caller can pass two items separated by a
// comma, as the row with one bad item does.
std::string one_item(const std::string& item) {
  return received(R"("index":0,"items":[)" + item + "]");
}
// An item whose member `key` holds `value` and whose other members are valid.
std::string item_with(const std::string& key, const std::string& value) {
  std::string item = "{";
  for (const char* k : {"item", "location", "player", "flags"}) {
    // A size above 1 means a member already follows the opening brace, so a comma is due.
    if (item.size() > 1) item += ",";
    // The value goes in verbatim, and 1 is valid for the other three members. For example, key
    // "flags" with value "255" gives {"item":1,"location":1,"player":1,"flags":255}. A JSON string
    // has to bring its own quotes.
    item += std::string("\"") + k + "\":" + (k == key ? value : "1");
  }
  return one_item(item + "}");
}

TEST(ReceivedItems, ReadsBothFormsOfItemsInOrder) {
  const auto r = decode_single<ReceivedItems>(
      received(R"("index":5,"items":[{"item":1,"location":2,"player":3,"flags":1},[4,5,6,0]])"));
  EXPECT_EQ(r.index, 5u);
  // The second item came in array form, whose order is item, location, player, flags.
  EXPECT_EQ(r.items, (std::vector<NetworkItem>{{1, 2, 3, 1}, {4, 5, 6, 0}}));

  const auto empty = decode_single<ReceivedItems>(received(R"("items":[],"index":0)"));
  EXPECT_EQ(empty.index, 0u);
  EXPECT_TRUE(empty.items.empty());

  // Members in any order; unlisted members skipped whatever they hold; equal items kept.
  const auto shuffled = decode_single<ReceivedItems>(
      received(R"("items":[{"flags":4,"class":[{"x":1}],"player":7,"location":-2,"item":-1},)"
               R"({"flags":4,"class":null,"player":7,"location":-2,"item":-1}],"index":1)"));
  // The input lists the members in reverse, so these values match only if they were assigned by
  // name. Both equal items must be there, since the list is not reduced to distinct entries.
  EXPECT_EQ(shuffled.items, (std::vector<NetworkItem>{{-1, -2, 7, 4}, {-1, -2, 7, 4}}));

  const auto array_form = decode_single<ReceivedItems>(R"([["ReceivedItems",2,[[1,2,3,4]]]])");
  // After the packet name, the first value is the index and the second the list of items.
  EXPECT_EQ(array_form.index, 2u);
  EXPECT_EQ(array_form.items, (std::vector<NetworkItem>{{1, 2, 3, 4}}));
}

// Item and location ids are signed 64-bit: integers only, and unsigned integers above INT64_MAX
// are out of range rather than wrapped.
TEST(ReceivedItems, ItemIdsAreSigned64BitIntegers) {
  // `text` is the JSON spelling placed in the frame. `id` counts only when `error` is empty;
  // refused rows carry a 0 that is not compared.
  struct Case {
    std::string text;
    std::int64_t id;
    std::string error;
  };
  // Three outcomes depend on how the number parses. Up to 9223372036854775807 it fits. From
  // 9223372036854775808 to 18446744073709551615 it is still an integer, but out of range. Above
  // that, or below the signed minimum, it becomes a double, so the message speaks of a wrong type
  // and shows the rounded value. A fraction or exponent also makes a double, even for a whole
  // number such as 1e3, and so does `-0`.
  const std::vector<Case> cases = {
      {"-1", -1, ""},
      {"0", 0, ""},
      {"-9223372036854775808", INT64_MIN, ""},
      {"9223372036854775807", INT64_MAX, ""},
      {"9223372036854775808", 0, "invalid value: integer `9223372036854775808`, expected i64"},
      {"18446744073709551615", 0, "invalid value: integer `18446744073709551615`, expected i64"},
      {"18446744073709551616", 0,
       "invalid type: floating point `1.8446744073709552e+19`, expected i64"},
      {"-9223372036854775809", 0,
       "invalid type: floating point `-9.223372036854776e+18`, expected i64"},
      {"1.0", 0, "invalid type: floating point `1.0`, expected i64"},
      {"1e3", 0, "invalid type: floating point `1000.0`, expected i64"},
      {"-0", 0, "invalid type: floating point `-0.0`, expected i64"},
      {R"("5")", 0, R"(invalid type: string "5", expected i64)"},
      {"null", 0, "invalid type: null, expected i64"},
      {"true", 0, "invalid type: boolean `true`, expected i64"},
  };
  for (const auto& c : cases) {
    for (const char* key : {"item", "location"}) {
      SCOPED_TRACE(std::string(key) + " = " + c.text);
      const std::string frame = item_with(key, c.text);
      if (c.error.empty()) {
        const auto r = decode_single<ReceivedItems>(frame);
        // Guards the indexing on the next line, which would read past the end of an empty list.
        ASSERT_EQ(r.items.size(), 1u);
        // Looks at the member under test. The other one holds 1, which is not among the accepted
        // ids, so mixing up item and location would be noticed.
        EXPECT_EQ(std::string(key) == "item" ? r.items[0].item : r.items[0].location, c.id);
      } else {
        EXPECT_EQ(testing::decode_failure(frame), c.error);
      }
    }
  }
}

TEST(ReceivedItems, UnsignedFieldsAndRecordShape) {
  // Limits differ by field: flags end at 255, player at 4294967295, and index takes the full
  // unsigned 64-bit range. Flags are kept as a number, so 9 passes through unchanged. An item with
  // just location and item lacks both player and flags, and player is named because it comes first
  // in field order. A repeated `item` fails at once, before the missing members matter. In the
  // array errors the packet name is not counted, so `["ReceivedItems",0]` has length 1.
  const std::vector<PacketCase<ReceivedItems>> cases = {
      {"flags kept as received", item_with("flags", "255"), "",
       [](const ReceivedItems& r) { EXPECT_EQ(r.items.at(0).flags, 255); }},
      {"flags with a bit of no meaning", item_with("flags", "9"), "",
       [](const ReceivedItems& r) { EXPECT_EQ(r.items.at(0).flags, 9); }},
      {"flags too large", item_with("flags", "256"), "invalid value: integer `256`, expected u8"},
      {"flags negative", item_with("flags", "-1"), "invalid value: integer `-1`, expected u8"},
      {"largest player", item_with("player", "4294967295"), "",
       [](const ReceivedItems& r) { EXPECT_EQ(r.items.at(0).player, 4294967295u); }},
      {"player too large", item_with("player", "4294967296"),
       "invalid value: integer `4294967296`, expected u32"},
      {"player as float", item_with("player", "1e2"),
       "invalid type: floating point `100.0`, expected u32"},
      {"largest index", received(R"("index":18446744073709551615,"items":[])"), "",
       [](const ReceivedItems& r) { EXPECT_EQ(r.index, UINT64_MAX); }},
      {"negative index", received(R"("index":-1,"items":[])"),
       "invalid value: integer `-1`, expected usize"},
      {"first missing field in order", one_item(R"({"location":1,"item":2})"),
       "missing field `player`"},
      {"repeated field with equal values", one_item(R"({"item":1,"item":1})"),
       "duplicate field `item`"},
      {"short item array", one_item("[1,2,3]"),
       "invalid length 3, expected struct NetworkItem with 4 elements"},
      {"long item array", one_item("[1,2,3,4,5]"),
       "invalid length 5, expected 4 elements in sequence"},
      {"items null", received(R"("index":0,"items":null)"),
       "invalid type: null, expected a sequence"},
      {"item null", one_item("null"), "invalid type: null, expected struct NetworkItem"},
      {"item a number", one_item("5"), "invalid type: integer `5`, expected struct NetworkItem"},
      {"one bad item costs the packet", one_item("[1,2,3,4],[1,2,3,-4]"),
       "invalid value: integer `-4`, expected u8"},
      {"missing index", received(R"("items":[])"), "missing field `index`"},
      {"short packet array", R"([["ReceivedItems",0]])",
       "invalid length 1, expected struct ReceivedItems with 2 elements"},
      {"long packet array", R"([["ReceivedItems",0,[],1]])",
       "invalid length 3, expected 2 elements in sequence"},
  };
  run_packet_cases(cases);
}

TEST(LocationInfo, ReadsAndRefuses) {
  // This packet has one field, so its array form holds one value after the name.
  // `["LocationInfo",[]]` has that value, an empty list, and decodes; `["LocationInfo"]` has none
  // and is refused with length 0.
  const std::vector<PacketCase<LocationInfo>> cases = {
      {"object", R"([{"cmd":"LocationInfo","locations":[[7,8,9,2]]}])", "",
       [](const LocationInfo& r) {
         EXPECT_EQ(r.locations, (std::vector<NetworkItem>{{7, 8, 9, 2}}));
       }},
      {"empty", R"([["LocationInfo",[]]])", "",
       [](const LocationInfo& r) { EXPECT_TRUE(r.locations.empty()); }},
      {"array without element", R"([["LocationInfo"]])",
       "invalid length 0, expected struct LocationInfo with 1 element"},
      {"array with two", R"([["LocationInfo",[],[]]])",
       "invalid length 2, expected 1 element in sequence"},
      {"missing", R"([{"cmd":"LocationInfo"}])", "missing field `locations`"},
  };
  run_packet_cases(cases);
}

TEST(InvalidPacket, ReadsOnlyText) {
  // `type` and `original_cmd` are passed over, but `text` is required and must be a string.
  const std::vector<PacketCase<InvalidPacket>> cases = {
      {"other members skipped",
       R"([{"cmd":"InvalidPacket","type":"cmd","original_cmd":"Sync","text":"bad"}])", "",
       [](const InvalidPacket& r) { EXPECT_EQ(r.text, "bad"); }},
      {"without text", R"([{"cmd":"InvalidPacket","type":"cmd"}])", "missing field `text`"},
      {"text not a string", R"([{"cmd":"InvalidPacket","text":{}}])",
       "invalid type: map, expected a string"},
  };
  run_packet_cases(cases);
}

TEST(Retrieved, KeysMap) {
  // Keys of this map are data, so a repeated one is overwritten, unlike a repeated packet field,
  // which is an error. The map itself must be present and be an object: null and `[]` are both
  // refused. The extra member `x` is skipped.
  const std::vector<PacketCase<Retrieved>> cases = {
      {"empty", R"([{"cmd":"Retrieved","keys":{}}])", "",
       [](const Retrieved& r) { EXPECT_TRUE(r.keys.empty()); }},
      {"null and nested values", R"([{"cmd":"Retrieved","keys":{"a":null,"b":[1]},"x":1}])", "",
       [](const Retrieved& r) {
         // The size is asserted first because `at` throws for a key that is not in the map.
         ASSERT_EQ(r.keys.size(), 2u);
         // A stored null keeps its entry, so a key that holds null can be told from a key that is
         // not in the reply.
         EXPECT_TRUE(r.keys.at("a").is_null());
         EXPECT_EQ(r.keys.at("b"), JsonValue(JsonArray{JsonValue(1)}));
       }},
      {"later duplicate wins", R"([{"cmd":"Retrieved","keys":{"a":1,"a":2}}])", "",
       [](const Retrieved& r) {
         ASSERT_EQ(r.keys.size(), 1u);
         EXPECT_EQ(r.keys.at("a"), JsonValue(2));
       }},
      {"an array", R"([{"cmd":"Retrieved","keys":[]}])", "invalid type: sequence, expected a map"},
      {"null", R"([{"cmd":"Retrieved","keys":null}])", "invalid type: null, expected a map"},
      {"missing", R"([{"cmd":"Retrieved"}])", "missing field `keys`"},
  };
  run_packet_cases(cases);
}

TEST(SetReply, OptionalAndNullableFields) {
  // Null means something different per field: `key` refuses it, `value` keeps it as a JSON null,
  // and `original_value` and `slot` turn it into an empty optional. In object form the last two
  // may be left out. In array form all four positions are needed, so their absence has to be
  // spelled as null, and a two-value array fails. A null `slot` still counts as seen, so a second
  // one is a duplicate.
  const std::vector<PacketCase<SetReply>> cases = {
      {"null value, nothing optional", R"([{"cmd":"SetReply","key":"k","value":null}])", "",
       [](const SetReply& r) {
         EXPECT_EQ(r.key, "k");
         EXPECT_TRUE(r.value.is_null());
         // Nothing was sent for these two, which must give the same empty optionals as the
         // explicit nulls of the next row.
         EXPECT_FALSE(r.original_value.has_value());
         EXPECT_FALSE(r.slot.has_value());
       }},
      {"null original value is none",
       R"([{"cmd":"SetReply","key":"k","value":1,"original_value":null,"slot":null}])", "",
       [](const SetReply& r) {
         EXPECT_FALSE(r.original_value.has_value());
         EXPECT_FALSE(r.slot.has_value());
       }},
      {"all present",
       R"([{"cmd":"SetReply","slot":3,"original_value":{"b":1},"value":"v","key":"k"}])", "",
       [](const SetReply& r) {
         EXPECT_EQ(r.value, JsonValue("v"));
         EXPECT_EQ(r.original_value, JsonValue(JsonObject{{"b", JsonValue(1)}}));
         // Comparing the optional directly with 3u also fails when it is empty, so no separate
         // has_value check is needed.
         EXPECT_EQ(r.slot, 3u);
       }},
      {"array form", R"([["SetReply","k",1,null,null]])", "",
       [](const SetReply& r) {
         EXPECT_EQ(r.key, "k");
         EXPECT_EQ(r.value, JsonValue(1));
         EXPECT_FALSE(r.original_value.has_value());
         EXPECT_FALSE(r.slot.has_value());
       }},
      {"short array", R"([["SetReply","k",1]])",
       "invalid length 2, expected struct SetReply with 4 elements"},
      {"negative slot", R"([{"cmd":"SetReply","key":"k","value":1,"slot":-1}])",
       "invalid value: integer `-1`, expected u32"},
      {"missing value", R"([{"cmd":"SetReply","key":"k"}])", "missing field `value`"},
      {"null key", R"([{"cmd":"SetReply","key":null,"value":1}])",
       "invalid type: null, expected a string"},
      {"slot twice, first null", R"([{"cmd":"SetReply","key":"k","value":1,"slot":null,"slot":2}])",
       "duplicate field `slot`"},
  };
  run_packet_cases(cases);
}

}  // namespace
}  // namespace tide_link
