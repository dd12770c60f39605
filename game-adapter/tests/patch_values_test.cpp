// The integer reading and value comparisons the patch rules rest on.
#include "game_adapter/patch_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tide_link/json/json_reader.h"

namespace game_adapter {
namespace {

using tide_link::JsonValue;

// The text is put in the failure message because many short inputs pass through here and the error
// alone would not tell which one was at fault.
JsonValue parse(const std::string& text) {
  auto value = tide_link::json_read_document(text);
  EXPECT_TRUE(value) << text << ": " << value.error().to_string();
  return value ? std::move(*value) : JsonValue();
}

TEST(PatchValues, IntegerReadingTakesOnlyWholeNumbersThatFitSigned64) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> integer;
  };
  // Both ends of the signed 64-bit range are read, and one past the top is not. The spelling
  // decides the type: 1.0 and 1e0 are floats although they are whole numbers.
  const Case cases[] = {
      {"0", 0},
      {"-0", std::nullopt},  // the JSON reader keeps it as the float -0.0
      {"7", 7},
      {"-1", -1},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"1.0", std::nullopt},
      {"1e0", std::nullopt},
      {"0.0", std::nullopt},
      {"\"1\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
  };
  // Comparing optionals checks both outcomes at once: an empty one equals only another empty one,
  // so a refused value cannot pass for 0.
  for (const Case& c : cases) EXPECT_EQ(json_integer(parse(c.text)), c.integer) << c.text;
}

TEST(PatchValues, PatchIntegerNamesTheKeyWhenItIsNoInteger) {
  const JsonValue object = parse(R"({"slot":3,"debt":1e3,"seed":"x"})");
  EXPECT_EQ(*patch_integer(object, "slot"), 3);
  // A float, a string and a missing key give the same text. Even 1e3, which is exactly 1000, is
  // refused.
  for (const char* key : {"debt", "seed", "absent"}) {
    auto result = patch_integer(object, key);
    ASSERT_FALSE(result) << key;
    EXPECT_EQ(result.error(), std::string(key) + " must be an integer");
  }
  // A value that is not an object has no members.
  EXPECT_EQ(patch_integer(parse("[3]"), "slot").error(), "slot must be an integer");
}

TEST(PatchValues, SlotNameMustBeANonEmptyString) {
  EXPECT_EQ(*patch_slot_name(parse(R"({"slot_name":"Brindle"})")), "Brindle");
  // The last input is a bare string, which has no slot_name member, so it is refused although its
  // content would be a good name.
  for (const char* patch : {R"({"slot_name":""})", R"({"slot_name":7})", R"({})", R"("Brindle")"}) {
    auto result = patch_slot_name(parse(patch));
    ASSERT_FALSE(result) << patch;
    EXPECT_EQ(result.error(), "slot_name must be a nonempty string");
  }
}

TEST(PatchValues, ComparisonsTellIntegersFromFloatsAndMissingFromNothing) {
  // Equal numeric values are not enough, and the next line shows that this holds inside arrays
  // too. Member order, by contrast, does not matter.
  EXPECT_NE(parse("0"), parse("0.0"));
  EXPECT_NE(parse("[0,1]"), parse("[0.0,1]"));
  EXPECT_EQ(parse(R"({"a":1,"b":[true]})"), parse(R"({"b":[true],"a":1})"));
  EXPECT_NE(parse(R"({"a":1})"), parse(R"({"a":1,"b":null})"));
  // A missing key compares as null.
  const JsonValue object = parse(R"({"present":null})");
  // Through this lookup an absent key and a null one look alike. Where the difference matters,
  // whole objects must be compared, as in the check above.
  EXPECT_EQ(member_or_null(object, "absent"), JsonValue());
  EXPECT_EQ(member_or_null(object, "absent"), member_or_null(object, "present"));
  EXPECT_EQ(member_or_null(parse("5"), "anything"), JsonValue());
}

}  // namespace
}  // namespace game_adapter
