/*
 * Checks the text that the JSON writer produces, first against exact expected strings and then by
 * reading it back. Record tests pass one output string through an object writer, call the field
 * functions in the order the members should appear, and finish the object before comparing. The
 * last test feeds seeded random values through writer and reader and demands an equal value and
 * identical text the second time.
 */
#include "tide_link/json/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tide_link/json/json_reader.h"

namespace tide_link {
namespace {

// Returns the text with its surrounding quotation marks, so an empty input gives two characters.
std::string string_json(std::string_view text) {
  std::string out;
  json_write_string(out, text);
  return out;
}

TEST(JsonWriter, EscapesOnlyQuotationMarkBackslashAndControlBytes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\t\x01/\xC3\xA9", "\"a\\t\\u0001/\xC3\xA9\""},
      {"\"\\", R"("\"\\")"},
      {"\b\f\n\r", R"("\b\f\n\r")"},
      {std::string("\0\x1f\x7f", 3), "\"\\u0000\\u001f\x7f\""},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"", R"("")"},
  };
  for (const auto& [text, json] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(string_json(text), json);
  }
  // Every byte below 0x20 survives a round trip.
  std::string controls;
  // Includes NUL as the first byte, so both directions have to go by length and not stop at a
  // terminator.
  for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
  auto back = json_read_document(string_json(controls));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back->if_string(), controls);
}

TEST(JsonWriter, MemberWritersWriteKeyColonAndValue) {
  std::string out;
  JsonObjectWriter object(out);
  // The value's length is passed along with it; 7 is the number of characters in Connect and must
  // change if the text does.
  json_field_str(object, "cmd", "Connect", 7);
  json_field_string(object, "text", "hi");
  json_field_interned(object, "name", intern("Ada"));
  // An absent optional still writes its key, with null as the value, so the member does not vanish
  // from the record.
  json_field_opt_string(object, "password", std::nullopt);
  json_field_opt_string(object, "cause", std::string("fell"));
  json_field_opt_interned(object, "game", std::nullopt);
  json_field_opt_interned(object, "game2", intern("Zolvin 2"));
  json_field_bool(object, "slot_data", true);
  json_field_u8(object, "items_handling", 7);
  json_field_opt_u8(object, "opt_u8", std::nullopt);
  json_field_opt_u8(object, "opt_u8b", 255);
  json_field_digit(object, "create_as_hint", 2);
  json_field_status_code(object, "status", 30);
  json_field_u16(object, "major", 65535);
  json_field_u32(object, "player", 4294967295u);
  // The smallest 64-bit integer has no positive counterpart in its type, so a writer that negated
  // it before printing the digits would overflow.
  json_field_i64(object, "location", std::numeric_limits<std::int64_t>::min());
  // The .0 keeps the number a float when read back, since an integer 5 and a float 5.0 are unequal
  // values.
  json_field_f64(object, "five", 5.0);
  json_field_f64(object, "big", 1e16);
  // Non-finite doubles are written as null, which keeps the record valid JSON.
  json_field_f64(object, "nan", std::numeric_limits<double>::quiet_NaN());
  json_field_f64(object, "inf", -std::numeric_limits<double>::infinity());
  // Keys inside this nested value come out sorted, a before b, whereas the record's own members
  // stay in call order.
  json_field_value(object, "default", JsonValue(JsonObject{{"b", 1}, {"a", JsonArray{}}}));
  json_field_opt_value(object, "data", std::nullopt);
  const std::vector<std::string> keys = {"k1", "k2"};
  json_field_string_list(object, "keys", keys);
  // An empty list gives [] and an absent optional list gives null, so a reader can tell the two
  // apart.
  json_field_string_list(object, "none", {});
  json_field_opt_string_list(object, "games", std::nullopt);
  json_field_opt_string_list(object, "games2", keys);
  json_field_opt_interned_list(object, "tags", std::vector<InternedString>{intern("DeathLink")});
  json_field_opt_interned_list(object, "tags2", std::nullopt);
  const std::vector<std::int64_t> locations = {-2, 5};
  json_field_i64_list(object, "locations", locations);
  const std::vector<JsonValue> values = {JsonValue(1), JsonValue("x")};
  json_field_value_list(object, "values", values);
  object.finish();
  EXPECT_EQ(out,
            R"({"cmd":"Connect","text":"hi","name":"Ada","password":null,"cause":"fell",)"
            R"("game":null,"game2":"Zolvin 2","slot_data":true,"items_handling":7,"opt_u8":null,)"
            R"("opt_u8b":255,"create_as_hint":2,"status":30,"major":65535,"player":4294967295,)"
            R"("location":-9223372036854775808,"five":5.0,"big":1e+16,"nan":null,"inf":null,)"
            R"("default":{"a":[],"b":1},"data":null,"keys":["k1","k2"],"none":[],"games":null,)"
            R"("games2":["k1","k2"],"tags":["DeathLink"],"tags2":null,"locations":[-2,5],)"
            R"("values":[1,"x"]})");
}

TEST(JsonWriter, SetsAndMapsInTheirOwnIterationOrder) {
  // The containers are const and are walked again below: iteration order is unspecified, but it
  // stays the same for a container that is not modified.
  const std::unordered_set<InternedString> tags = {intern("A"), intern("B"), intern("C")};
  const std::unordered_set<std::uint32_t> slots = {1, 2, 3};
  const std::unordered_map<InternedString, std::int64_t> ids = {{intern("Sword"), 1},
                                                                {intern("Shield"), -2}};
  const std::unordered_map<std::string, JsonValue> values = {{"x", JsonValue(1.5)}};
  std::string out;
  JsonObjectWriter object(out);
  json_field_interned_set(object, "tags", tags);
  json_field_u32_set(object, "slots", slots);
  json_field_interned_i64_map(object, "ids", ids);
  json_field_string_value_map(object, "values", values);
  object.finish();

  // The expected text, built in the containers' own iteration order.
  std::string expected = "{\"tags\":[";
  const char* separator = "";
  for (const auto& tag : tags) {
    // The names go in without escaping, which holds because they are plain letters.
    expected.append(separator).append("\"").append(tag.view()).append("\"");
    separator = ",";
  }
  expected.append("],\"slots\":[");
  separator = "";
  for (auto slot : slots) {
    expected.append(separator).append(std::to_string(slot));
    separator = ",";
  }
  expected.append("],\"ids\":{");
  separator = "";
  for (const auto& [name, id] : ids) {
    expected.append(separator).append("\"").append(name.view()).append("\":");
    expected.append(std::to_string(id));
    separator = ",";
  }
  expected.append("},\"values\":{\"x\":1.5}}");
  EXPECT_EQ(out, expected);
}

TEST(JsonWriter, EmptyRecordIsTwoBraces) {
  std::string out;
  // No field is written in between, so this pins down that the braces do not depend on a first
  // member.
  JsonObjectWriter object(out);
  object.finish();
  EXPECT_EQ(out, "{}");
}

// Generates values of every kind, nested a few levels deep.
class ValueGenerator {
 public:
  // A fixed seed makes a failure repeatable with the same compiler and standard library; the
  // standard leaves the distributions' exact results open.
  explicit ValueGenerator(unsigned seed) : random_(seed) {}

  JsonValue value(int depth) {
    // At depth 0 the range ends at 6, which leaves out arrays (7) and objects (8) and so ends the
    // recursion. Starting from 4, containers nest at most four deep.
    const int kind = pick(0, depth > 0 ? 8 : 6);
    switch (kind) {
      case 0:
        return JsonValue();
      case 1:
        return JsonValue(pick(0, 1) == 1);
      case 2:
        return JsonValue(std::uniform_int_distribution<std::uint64_t>()(random_));
      case 3:
        // Subtracting from -1 reaches the whole negative range without overflow: a draw of 0 gives
        // -1, and the largest draw gives the smallest 64-bit integer. Zero cannot occur, so the
        // result stays a signed value.
        return JsonValue(-1 -
                         static_cast<std::int64_t>(std::uniform_int_distribution<std::uint64_t>(
                             0, std::numeric_limits<std::int64_t>::max())(random_)));
      case 4:
        return JsonValue(float_value());
      // Two numbers share this case, which makes strings twice as likely as another scalar kind.
      case 5:
      case 6:
        return JsonValue(text());
      case 7: {
        JsonArray array;
        for (int i = pick(0, 4); i > 0; --i) array.push_back(value(depth - 1));
        return JsonValue(std::move(array));
      }
      default: {
        JsonObject object;
        // Text can repeat or be empty, so an object may end up with fewer members than were drawn.
        for (int i = pick(0, 4); i > 0; --i) object.insert_or_assign(text(), value(depth - 1));
        return JsonValue(std::move(object));
      }
    }
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  double float_value() {
    switch (pick(0, 3)) {
      case 0:
        return std::uniform_real_distribution<double>(-1e6, 1e6)(random_);
      case 1:
        // Whole-number doubles would read back as integers if the writer left out the fraction.
        return static_cast<double>(pick(-1000, 1000));
      case 2:
        // A double comparison treats -0.0 and 0.0 as equal, so a sign lost while reading shows up
        // when the two texts are compared, not when the values are.
        return pick(0, 1) == 1 ? -0.0 : 0.0;
      default: {
        // Random bits reach very large, very small and subnormal doubles that a uniform range
        // would hardly hit. About one pattern in 2048 is infinite or NaN; it is replaced by 1.0,
        // so this case still yields a float rather than null.
        std::uint64_t bits = std::uniform_int_distribution<std::uint64_t>()(random_);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return std::isfinite(value) ? value : 1.0;
      }
    }
  }

  // Any code points, control bytes and NUL included.
  std::string text() {
    static const std::vector<std::string> pieces = {"a",
                                                    "Z",
                                                    " ",
                                                    "\"",
                                                    "\\",
                                                    "/",
                                                    std::string(1, '\0'),
                                                    "\x01",
                                                    "\x1f",
                                                    "\x7f",
                                                    "\t",
                                                    "\n",
                                                    "\xC3\xA9",
                                                    "\xE2\x82\xAC",
                                                    "\xF0\x9F\x98\x80",
                                                    "\xEF\xBF\xBF",
                                                    "key"};
    std::string out;
    // The upper bound 16 is the last index of the 17 pieces and has to follow the list when it
    // grows or shrinks.
    for (int i = pick(0, 6); i > 0; --i) out += pieces[static_cast<std::size_t>(pick(0, 16))];
    return out;
  }

  std::mt19937_64 random_;
};

TEST(JsonWriter, WrittenValuesReadBackEqual) {
  ValueGenerator generator(20261219);
  for (int i = 0; i < 2000; ++i) {
    const JsonValue value = generator.value(4);
    std::string text;
    json_write_value(text, value);
    auto back = json_read_document(text);
    ASSERT_TRUE(back) << text << ": " << back.error().to_string();
    ASSERT_EQ(*back, value) << text;
    std::string again;
    // Writing the value that was read must reproduce the text, which catches differences that
    // value equality does not see.
    json_write_value(again, *back);
    ASSERT_EQ(again, text);
  }
}

}  // namespace
}  // namespace tide_link
