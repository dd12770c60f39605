/*
 * Checks enums read from JSON in two styles: variants with data, chosen by a tag member, and plain
 * names without data. A spec maps tags to functions that read the remaining members as a record
 * and wrap it in the variant type. The tests run with and without a fallback variant, from
 * buffered values, parsed values and text. They also try the lower steps alone, which split off
 * the tag and match it against the names.
 */
#include "tide_link/json/tagged_enum.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace tide_link {
namespace {

struct Circle {
  std::uint32_t radius = 0;
};
struct Square {
  std::uint32_t side = 0;
};
struct Plain {
  std::string text;
};

// The enum and variant names given here show up in errors as Shape::Circle. The tag is not
// declared as a field, since it is taken off before the record is read.
const auto& json_spec(json::JsonSpecTag<Circle>) {
  static const auto spec = json::variant_record<Circle>(
      "Shape", "Circle", json::required_field("radius", &Circle::radius));
  return spec;
}
const auto& json_spec(json::JsonSpecTag<Square>) {
  static const auto spec =
      json::variant_record<Square>("Shape", "Square", json::required_field("side", &Square::side));
  return spec;
}
// An ordinary record, as this type serves as the fallback and has no tag of its own.
const auto& json_spec(json::JsonSpecTag<Plain>) {
  static const auto spec = json::record<Plain>("Plain", json::required_field("text", &Plain::text));
  return spec;
}

using Shape = std::variant<Circle, Square, Plain>;

// Returns one of two long-lived specs with the same variants. Table order matters where an index
// is accepted: tag 0 means Circle and 1 means Square. The spec with the fallback does not turn
// indexes on.
const json::TaggedEnumSpec<Shape>& tagged_shape(bool with_fallback) {
  using Spec = json::TaggedEnumSpec<Shape>;
  static const Spec plain("Shape", "type",
                          {{"Circle", &json::read_variant_record<Shape, Circle>},
                           {"Square", &json::read_variant_record<Shape, Square>}},
                          Spec::Options{.accept_index = true});
  static const Spec fallback("Shape", "type",
                             {{"Circle", &json::read_variant_record<Shape, Circle>},
                              {"Square", &json::read_variant_record<Shape, Square>}},
                             Spec::Options{.fallback = &json::read_variant_record<Shape, Plain>});
  return with_fallback ? fallback : plain;
}

// Puts a success or an error into one string, so that a single table can state either outcome.
std::string describe(const ReadResult<Shape>& shape) {
  if (!shape) return shape.error().to_string();
  if (const auto* circle = std::get_if<Circle>(&*shape)) {
    return "Circle " + std::to_string(circle->radius);
  }
  if (const auto* square = std::get_if<Square>(&*shape)) {
    return "Square " + std::to_string(square->side);
  }
  // The two checks above have ruled out the other alternatives, so Plain is what remains.
  return "Plain " + std::get<Plain>(*shape).text;
}

struct EnumCase {
  std::string text;
  bool with_fallback;
  std::string outcome;
};

TEST(TaggedEnum, ChoosesTheVariantByItsTag) {
  // In the array form the first element is the tag and the rest is the record: ["Square",3] reads
  // [3], and ["Circle"] leaves length 0. An index past the end is an invalid value, whereas -1 and
  // true are invalid types. With the fallback, the first error is dropped, and if Plain fails too
  // a general message takes its place.
  const std::vector<EnumCase> cases = {
      {R"({"type":"Circle","radius":2})", false, "Circle 2"},
      {R"({"radius":2,"type":"Circle","extra":1})", false, "Circle 2"},
      {R"(["Square",3])", false, "Square 3"},
      {R"({"type":1,"side":4})", false, "Square 4"},
      {R"({"type":"Triangle"})", false,
       "unknown variant `Triangle`, expected `Circle` or `Square`"},
      {R"({"type":"circle","radius":2})", false,
       "unknown variant `circle`, expected `Circle` or `Square`"},
      {R"({"radius":2})", false, "missing field `type`"},
      {"[]", false, "missing field `type`"},
      {R"({"type":"Circle","type":"Circle","radius":1})", false, "duplicate field `type`"},
      {"5", false, "invalid type: integer `5`, expected internally tagged enum Shape"},
      {R"("Circle")", false,
       R"(invalid type: string "Circle", expected internally tagged enum Shape)"},
      {R"({"type":2})", false, "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {R"({"type":-1})", false, "invalid type: integer `-1`, expected variant identifier"},
      {R"({"type":true})", false, "invalid type: boolean `true`, expected variant identifier"},
      {R"({"type":"Circle"})", false, "missing field `radius`"},
      {R"(["Circle"])", false,
       "invalid length 0, expected struct variant Shape::Circle with 1 element"},
      {R"({"type":"Circle","radius":"2"})", false, R"(invalid type: string "2", expected u32)"},
      // With a fallback variant the whole value is read again on any failure.
      {R"({"type":"Circle","radius":2})", true, "Circle 2"},
      {R"({"type":"Triangle","text":"t"})", true, "Plain t"},
      {R"({"text":"no tag"})", true, "Plain no tag"},
      {R"({"type":"Circle","text":"bad radius"})", true, "Plain bad radius"},
      {R"({"type":"Circle"})", true, "data did not match any variant of untagged enum Shape"},
      {R"({"type":1,"side":4})", true, "data did not match any variant of untagged enum Shape"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto& spec = tagged_shape(c.with_fallback);
    auto buffered = json_read_buffered_document(c.text);
    ASSERT_TRUE(buffered);
    // Buffered values carry no offsets, so the outcomes in the table have no line or column.
    EXPECT_EQ(describe(spec.read_buffered(*buffered)), c.outcome);
    const JsonValue value = *json_read_document(c.text);
    json::ValueSource value_source(value);
    // A JSON value cannot hold a duplicate tag; every other case reads the same.
    if (c.text.find("\"type\":\"Circle\",\"type\"") == std::string::npos) {
      EXPECT_EQ(describe(spec.read(value_source)), c.outcome);
    }
  }
}

TEST(TaggedEnum, ReadFromTextTheErrorNamesTheEndOfTheValue) {
  const auto& spec = tagged_shape(false);
  JsonReader reader(R"([{"type":"Circle"}, 1])");
  // The reader has to be inside the array and at the start of an element before the source is
  // made, so that the enum is read as a nested value.
  ASSERT_TRUE(json_begin_array(reader));
  bool first = true;
  ASSERT_TRUE(json_array_has_next(reader, first));
  json::TextSource source(reader);
  auto shape = spec.read(source);
  ASSERT_FALSE(shape);
  // The reader turns the error's place into line and column. The object spans columns 2 to 18, so
  // the missing field points at its closing brace and not at the end of the array.
  EXPECT_EQ(reader.locate(shape.error()).to_string(), "missing field `radius` at line 1 column 18");
}

TEST(TaggedEnum, SplitKeepsTheOtherMembersInOrderWithDuplicates) {
  auto buffered = json_read_buffered_document(R"({"b":1,"cmd":"X","a":2,"b":3})");
  ASSERT_TRUE(buffered);
  // Passes the buffered value without moving it, because it is split a second time below.
  auto parts = json::split_tagged(*buffered, "cmd", "internally tagged enum ServerMessage");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->tag, BufferedValue("X"));
  // Taking out cmd must leave b, a, b with both values of b, so a repeated field can still be
  // reported when the body is read.
  EXPECT_EQ(parts->body, *json_read_buffered_document(R"({"b":1,"a":2,"b":3})"));
  // This call may consume the buffered value, so it comes last; the parts from the first call are
  // still compared afterwards and must not depend on it.
  auto moved = json::split_tagged(std::move(*buffered), "cmd", "x");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->body, parts->body);

  // The wording follows the number of names: three are listed after "one of", two are joined by
  // "or", and one stands alone.
  const std::vector<std::string_view> thirteen = {"A", "B", "C"};
  EXPECT_EQ(json::match_variant(JsonToken::of_string("Z"), thirteen).error().message,
            "unknown variant `Z`, expected one of `A`, `B`, `C`");
  // The number 1 would be a valid position in the list, but this matching goes by name and refuses
  // integers.
  EXPECT_EQ(json::match_variant(JsonToken::of_unsigned(1), thirteen).error().message,
            "invalid type: integer `1`, expected variant identifier");
  const std::vector<std::string_view> one = {"Only"};
  EXPECT_EQ(json::match_variant(JsonToken::of_string("x"), one).error().message,
            "unknown variant `x`, expected `Only`");
}

enum class Kind { Permanent, Repeatable };

const auto& json_spec(json::JsonSpecTag<Kind>) {
  static const json::UnitEnumSpec<Kind> spec(
      "EffectKind", {{"Permanent", Kind::Permanent}, {"Repeatable", Kind::Repeatable}});
  return spec;
}

TEST(UnitEnum, ANameOrAnObjectWithTheNameAndNull) {
  using Reader = json::SpecReader<Kind>;
  EXPECT_EQ(*json::read_document<Reader>(R"("Repeatable")"), Kind::Repeatable);
  EXPECT_EQ(*json::read_document<Reader>(R"({"Permanent":null})"), Kind::Permanent);
  // Problems with the map form are reported at its closing brace: in {"Permanent":1} that is
  // column 15, one past the value. Two valid names are refused just like none, since the map must
  // hold exactly one key.
  const std::vector<std::pair<std::string, std::string>> failures = {
      {R"("permanent")",
       "unknown variant `permanent`, expected `Permanent` or `Repeatable` at line 1 column 11"},
      {"5", "invalid type: integer `5`, expected string or map at line 1 column 1"},
      {R"({"Permanent":1})", "invalid type: integer `1`, expected unit at line 1 column 15"},
      {"{}", "invalid value: map, expected map with a single key at line 1 column 2"},
      {R"({"Permanent":null,"Repeatable":null})",
       "invalid value: map, expected map with a single key at line 1 column 36"},
  };
  for (const auto& [text, error] : failures) {
    SCOPED_TRACE(text);
    auto kind = json::read_document<Reader>(text);
    ASSERT_FALSE(kind);
    EXPECT_EQ(kind.error().to_string(), error);
  }
}

}  // namespace
}  // namespace tide_link
