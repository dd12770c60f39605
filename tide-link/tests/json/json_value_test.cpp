/*
 * Checks that JSON objects keep their members in byte order with the last duplicate winning, that
 * equality weighs kind as well as value, and that numbers settle into one form when a value is
 * built. Input arrives as text, member lists or buffered values, and is compared with == or
 * through a helper that writes it back to text. The tests share no state and can run in any order.
 */
#include "tide_link/json/json_value.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tide_link/json/json_conversion.h"
#include "tide_link/json/json_reader.h"
#include "tide_link/json/json_writer.h"

namespace tide_link {
namespace {

std::string written(const JsonValue& value) {
  std::string out;
  json_write_value(out, value);
  return out;
}

TEST(JsonValue, ObjectsKeepKeysSortedByBytesAndTheLaterDuplicate) {
  // Order is by byte, not by alphabet: B (0x42) comes before a (0x61), a prefix comes before the
  // longer key, and the escaped key is decoded first, so its lead byte 0xC3 puts it after z
  // (0x7A).
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
      {R"({"ab":1,"a":2,"B":3})", R"({"B":3,"a":2,"ab":1})"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {R"({"a":1,"b":0,"a":null,"a":[3]})", R"({"a":[3],"b":0})"},
      {R"({"\u00e9":1,"z":2,"":3})", "{\"\":3,\"z\":2,\"\xC3\xA9\":1}"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    auto value = json_read_document(text);
    ASSERT_TRUE(value) << value.error().to_string();
    EXPECT_EQ(written(*value), expected);
  }
  JsonObject object;
  object.insert_or_assign("m", 1);
  object.insert_or_assign("c", 2);
  object.insert_or_assign("m", 3);
  EXPECT_EQ(written(JsonValue(object)), R"({"c":2,"m":3})");
  EXPECT_TRUE(object.erase("c"));
  EXPECT_FALSE(object.erase("c"));
  ASSERT_NE(object.find("m"), nullptr);
  EXPECT_EQ(*object.find("m"), JsonValue(3));
}

// Large objects take another sorting path than small ones; both must give byte order with the
// later duplicate kept, also for keys that share long prefixes or hold NUL bytes.
TEST(JsonValue, LargeObjectsSortLikeAnOrderedMap) {
  std::mt19937 random(11);
  // The key with a NUL needs its explicit length 3, since a plain literal would end at the NUL and
  // leave just "x".
  const std::vector<std::string> stems = {"Progressive Sword of the Ancient ",
                                          "Progressive Sword",
                                          "a",
                                          "",
                                          "B",
                                          std::string("x\0y", 3),
                                          "\xC3\xA9"};
  // 63, 64 and 65 differ by one member each, so an error at a size boundary there shows up beside
  // its neighbours.
  for (const std::size_t count : {10u, 63u, 64u, 65u, 500u, 3000u}) {
    SCOPED_TRACE(count);
    std::vector<JsonObject::Member> members;
    std::map<std::string, JsonValue> expected;
    // The same members as text, read: some keys written with escapes, some values objects of
    // their own, whose members stack up above the outer object's while it is read.
    std::string text = "{";
    for (std::size_t i = 0; i < count; ++i) {
      std::string key = stems[random() % stems.size()];
      // Suffixes come from 0 to count / 2, so 10 members draw from 0 to 5 and keys repeat; about
      // one key in four stays a bare stem, which makes it a prefix of others.
      if (random() % 4 != 0) key += std::to_string(random() % (count / 2 + 1));
      JsonValue value(static_cast<std::uint64_t>(i));
      if (i > 0) text += ',';
      if (i % 5 == 0) {
        std::string written_key;
        json_write_string(written_key, key);
        text += "\"\\u0041" + written_key.substr(1);
        key.insert(0, "A");
      } else {
        json_write_string(text, key);
      }
      text += ':';
      if (i % 7 == 0) {
        text += "{\"z\\n\":" + std::to_string(i) + ",\"a\":" + std::to_string(i) + "}";
        value = JsonValue(JsonObject{{"z\n", i}, {"a", i}});
      } else {
        text += std::to_string(i);
      }
      members.emplace_back(key, value);
      // The map overwrites on a repeated key while the vector keeps both entries, so the map is
      // the reference for which duplicate must survive.
      expected.insert_or_assign(key, value);
    }
    text += '}';
    const JsonObject object = JsonObject::from_unsorted(members);
    auto read = json_read_document(text);
    ASSERT_TRUE(read) << read.error().to_string();
    ASSERT_NE(read->if_object(), nullptr);
    EXPECT_EQ(*read->if_object(), object);
    // Stops the test on a size mismatch, as the loop below advances the map iterator without
    // checking for its end.
    ASSERT_EQ(object.size(), expected.size());
    auto want = expected.begin();
    for (const auto& [key, value] : object) {
      EXPECT_EQ(key, want->first);
      EXPECT_EQ(value, want->second) << key;
      ++want;
    }
    // Sorted input without duplicates is taken as it is.
    std::vector<JsonObject::Member> sorted(expected.begin(), expected.end());
    EXPECT_EQ(JsonObject::from_unsorted(sorted), object);
  }
}

TEST(JsonValue, EqualityComparesKindsAndValues) {
  // A non-negative integer has one form whichever C++ type it came from, while 1 and 1.0 stay
  // different kinds.
  EXPECT_EQ(JsonValue(1), JsonValue(std::uint64_t{1}));
  EXPECT_NE(JsonValue(1), JsonValue(1.0));
  EXPECT_NE(JsonValue(-1), JsonValue(-1.0));
  EXPECT_NE(JsonValue(0), JsonValue(false));
  EXPECT_NE(JsonValue(), JsonValue(false));
  EXPECT_NE(JsonValue("1"), JsonValue(1));
  EXPECT_EQ(JsonValue(JsonObject{{"a", 1}, {"b", "x"}}),
            JsonValue(JsonObject{{"b", "x"}, {"a", 1}}));
  EXPECT_NE(JsonValue(JsonObject{{"a", 1}}), JsonValue(JsonObject{{"a", 1}, {"b", 2}}));
  EXPECT_NE(JsonValue(JsonObject{{"a", 1}}), JsonValue(JsonObject{{"a", 2}}));
  EXPECT_NE(JsonValue(JsonArray{1, 2}), JsonValue(JsonArray{2, 1}));
}

TEST(JsonValue, NumbersOfZeroOrMoreAreNeverSignedAndFloatsAreFinite) {
  EXPECT_TRUE(JsonValue(std::int64_t{0}).is_unsigned());
  EXPECT_TRUE(JsonValue(std::int64_t{7}).is_unsigned());
  EXPECT_TRUE(JsonValue(std::int64_t{-7}).is_signed());
  // JSON has no spelling for infinity or NaN, so such a double turns into null when the value is
  // built.
  EXPECT_TRUE(JsonValue(std::numeric_limits<double>::infinity()).is_null());
  EXPECT_TRUE(JsonValue(std::numeric_limits<double>::quiet_NaN()).is_null());
}

TEST(JsonValue, ConversionFromBufferedValue) {
  // The buffered object holds z twice, out of order. Conversion must drop the first z (5) and keep
  // the later array.
  const BufferedValue buffered(BufferedObject{
      {"z", BufferedValue(std::int64_t{5})},
      {"a", BufferedValue(std::int64_t{-5})},
      {"f", BufferedValue(std::numeric_limits<double>::infinity())},
      {"z", BufferedValue(BufferedArray{BufferedValue("s"), BufferedValue(2.5), BufferedValue()})},
  });
  auto value = json_value_from_buffered(buffered);
  ASSERT_TRUE(value);
  EXPECT_EQ(written(*value), R"({"a":-5,"f":null,"z":["s",2.5,null]})");
  EXPECT_TRUE(value->find("a")->is_signed());

  // Moves from a copy, because the original is still read by the conversions below.
  BufferedValue movable = buffered;
  auto moved = json_value_from_buffered(std::move(movable));
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, *value);

  auto object = json_object_from_buffered(*buffered.if_object());
  ASSERT_TRUE(object);
  EXPECT_EQ(JsonValue(*object), *value);
  EXPECT_TRUE(JsonValue(std::int64_t{5}) ==
              *json_value_from_buffered(BufferedValue(std::int64_t{5})));
  EXPECT_TRUE(json_value_from_buffered(BufferedValue(std::int64_t{5}))->is_unsigned());

  // The way back does not restore the source: the infinity stays null, and the keys come out
  // sorted with a single z.
  EXPECT_EQ(buffered_from_json_value(*value),
            BufferedValue(BufferedObject{
                {"a", BufferedValue(std::int64_t{-5})},
                {"f", BufferedValue()},
                {"z", BufferedValue(
                          BufferedArray{BufferedValue("s"), BufferedValue(2.5), BufferedValue()})},
            }));
}

}  // namespace
}  // namespace tide_link
