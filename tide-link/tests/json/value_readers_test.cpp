/*
 * Runs the JSON value readers over small literals and compares what they return with expected
 * text. For most tables `run_probe_cases` wraps the literal in an object with one field and reads
 * it from raw text, from a buffered document and from a parsed JSON value. The `describe`
 * overloads turn a read value into text, so a single string column can hold either a value or an
 * error message. The last tests call the integer parsers, the string escaping and the container
 * readers directly, and check exact line and column positions there.
 */
#include "tide_link/json/value_readers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tide_link/json/record_reader.h"

namespace tide_link {
namespace {

// A record of one field "v" read by `Reader`, to see each value reader through all three sources.
template <class Reader>
struct Probe {
  typename Reader::value_type v{};
};

// The tag argument carries no data and has no name; its type alone selects the spec for this
// `Probe<Reader>`. The field is required and reads straight into `v`.
template <class Reader>
const auto& json_spec(json::JsonSpecTag<Probe<Reader>>) {
  // Each `Reader` gets its own static spec, built on the first call. It has to be static because
  // the function returns a reference to it.
  static const auto spec =
      json::record<Probe<Reader>>("Probe", json::required_field<Reader>("v", &Probe<Reader>::v));
  return spec;
}

// There is one overload for each exact value type, because a lone integer overload beside the
// `double` and `bool` ones would make some calls ambiguous. `std::to_string` promotes the 8-bit
// value to `int`, so 255 prints as digits and not as a character.
std::string describe(std::uint64_t v) { return std::to_string(v); }
std::string describe(std::int64_t v) { return std::to_string(v); }
std::string describe(std::uint32_t v) { return std::to_string(v); }
std::string describe(std::uint16_t v) { return std::to_string(v); }
std::string describe(std::uint8_t v) { return std::to_string(v); }
// The prefix tells a floating result from an integer one: 7 read as a float gives `f7.000000`,
// with the six decimals of `std::to_string`. Strings get quotes for the same reason, so an empty
// one shows as `''`.
std::string describe(double v) { return "f" + std::to_string(v); }
std::string describe(bool v) { return v ? "true" : "false"; }
std::string describe(const std::string& v) { return "'" + v + "'"; }
std::string describe(InternedString v) { return "'" + v.str() + "'"; }

struct ProbeCase {
  std::string input;    // the JSON text of the value of "v"
  std::string outcome;  // the value read, or the error text
};

// Reads {"v":input} from text, from its buffered value and from its JSON value; all three must
// agree. From text an error names the value's last byte, or the byte before a container.
template <class Reader>
void run_probe_cases(const std::vector<ProbeCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string text = "{\"v\":" + c.input + "}";
    // Both general parsers must accept the text first, so a typing slip in a table is reported as
    // such and not as a reader error. The ASSERT leaves this function, which skips the remaining
    // rows of that table.
    auto buffered = json_read_buffered_document(text);
    auto value = json_read_document(text);
    ASSERT_TRUE(buffered && value) << "test input must be valid JSON";
    auto from_text = json::read_record_document<Probe<Reader>>(text);
    auto from_buffered = json::read_record<Probe<Reader>>(*buffered);
    auto from_value = json::read_record<Probe<Reader>>(*value);
    // The text source decides which branch runs, and the other two must then succeed or fail with
    // it. If a row expects an error but the read succeeds, the comparison below fails, because the
    // described value differs from the error text.
    if (from_text) {
      EXPECT_EQ(describe(from_text->v), c.outcome);
      ASSERT_TRUE(from_buffered);
      EXPECT_EQ(describe(from_buffered->v), c.outcome);
      ASSERT_TRUE(from_value);
      EXPECT_EQ(describe(from_value->v), c.outcome);
      continue;
    }
    EXPECT_EQ(from_text.error().message, c.outcome);
    // A container is refused at its opening bracket, before its content is read, while a scalar is
    // read to its end first.
    const bool container = c.input[0] == '[' || c.input[0] == '{';
    EXPECT_EQ(from_text.error().line, 1u);
    // The prefix `{"v":` fills columns 1 to 5. The literal `-1` fills columns 6 and 7, so its
    // error is at 5 + 2 = 7, while `[1]` reports column 5, the colon.
    EXPECT_EQ(from_text.error().column, container ? 5 : 5 + c.input.size());
    ASSERT_FALSE(from_buffered);
    // Errors from these two sources are compared as a `ReadError` built from the message alone,
    // with no line or column.
    EXPECT_EQ(from_buffered.error(), ReadError{c.outcome});
    ASSERT_FALSE(from_value);
    EXPECT_EQ(from_value.error(), ReadError{c.outcome});
  }
}

TEST(ValueReaders, UnsignedIntegersRefuseFloatsStringsAndOtherRanges) {
  // An integer out of range is an "invalid value", while a number of another form is an "invalid
  // type". Form counts, not magnitude: `1e2` is a float although it equals 100, and `-0` is a
  // float because an integer cannot keep the sign of zero.
  run_probe_cases<json::U32Reader>({
      {"0", "0"},
      {"4294967295", "4294967295"},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"1.0", "invalid type: floating point `1.0`, expected u32"},
      {"-0", "invalid type: floating point `-0.0`, expected u32"},
      {"1e2", "invalid type: floating point `100.0`, expected u32"},
      {"\"5\"", "invalid type: string \"5\", expected u32"},
      {"null", "invalid type: null, expected u32"},
      {"true", "invalid type: boolean `true`, expected u32"},
      {"[1]", "invalid type: sequence, expected u32"},
      {"{\"a\":1}", "invalid type: map, expected u32"},
  });
  run_probe_cases<json::U8Reader>({
      {"255", "255"},
      {"256", "invalid value: integer `256`, expected u8"},
      {"-5", "invalid value: integer `-5`, expected u8"},
  });
  run_probe_cases<json::U16Reader>({
      {"65535", "65535"},
      {"65536", "invalid value: integer `65536`, expected u16"},
  });
  // 18446744073709551616 is 2^64, one past the largest u64. It no longer fits an integer token, so
  // it arrives as a float and the error is about type, unlike the u32 overflow above.
  run_probe_cases<json::U64Reader>({
      {"18446744073709551615", "18446744073709551615"},
      {"-1", "invalid value: integer `-1`, expected u64"},
      {"18446744073709551616",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
  });
  run_probe_cases<json::SizeReader>({
      {"-1", "invalid value: integer `-1`, expected usize"},
  });
}

TEST(ValueReaders, SignedFloatBoolAndStringReaders) {
  // 9223372036854775808 is one past the largest i64 but still fits an unsigned 64-bit integer, so
  // it stays an integer and fails on range.
  run_probe_cases<json::I64Reader>({
      {"-9223372036854775808", "-9223372036854775808"},
      {"9223372036854775807", "9223372036854775807"},
      {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
      {"-1.5", "invalid type: floating point `-1.5`, expected i64"},
      {"\"-1\"", "invalid type: string \"-1\", expected i64"},
  });
  // Whole numbers of either sign are accepted as floats, but a number inside a string is not.
  run_probe_cases<json::F64Reader>({
      {"1.5", "f1.500000"},
      {"7", "f7.000000"},
      {"-7", "f-7.000000"},
      {"\"1.5\"", "invalid type: string \"1.5\", expected f64"},
      {"null", "invalid type: null, expected f64"},
  });
  run_probe_cases<json::BoolReader>({
      {"false", "false"},
      {"0", "invalid type: integer `0`, expected a boolean"},
  });
  run_probe_cases<json::StringReader>({
      {"\"\"", "''"},
      {"\" padded \"", "' padded '"},
      {"true", "invalid type: boolean `true`, expected a string"},
      {"[\"a\"]", "invalid type: sequence, expected a string"},
      {"{}", "invalid type: map, expected a string"},
  });
  // This reader words its expectation as "a borrowed string", unlike `StringReader`.
  run_probe_cases<json::InternedReader>({
      {"\"Zolvin 2\"", "'Zolvin 2'"},
      {"1", "invalid type: integer `1`, expected a borrowed string"},
  });
}

TEST(ValueReaders, IntegersHeldInStrings) {
  // One leading plus and leading zeros are accepted, but spaces, a minus sign or a lone sign are
  // bad digits. Digits are taken from left to right, so `99999999999x` overflows u32 at the tenth
  // digit, before the `x` is reached.
  run_probe_cases<json::U32StringReader>({
      {"\"+7\"", "7"},
      {"\"007\"", "7"},
      {"\"4294967295\"", "4294967295"},
      {"\"\"", "cannot parse integer from empty string"},
      {"\"-1\"", "invalid digit found in string"},
      {"\" 7\"", "invalid digit found in string"},
      {"\"7 \"", "invalid digit found in string"},
      {"\"7.0\"", "invalid digit found in string"},
      {"\"1e3\"", "invalid digit found in string"},
      {"\"+\"", "invalid digit found in string"},
      {"\"-\"", "invalid digit found in string"},
      {"\"++7\"", "invalid digit found in string"},
      {"\"4294967296\"", "number too large to fit in target type"},
      {"\"99999999999x\"", "number too large to fit in target type"},
      {"7", "invalid type: integer `7`, expected a string"},
  });
  // The magnitude of INT64_MIN is one more than INT64_MAX, so gathering the digits as a positive
  // i64 and negating at the end would fail here.
  EXPECT_EQ(*parse_i64_text("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(*parse_i64_text("+12"), 12);
  EXPECT_EQ(parse_i64_text("-9223372036854775809").error().message,
            "number too small to fit in target type");
  EXPECT_EQ(parse_i64_text("9223372036854775808").error().message,
            "number too large to fit in target type");
  EXPECT_EQ(*parse_u64_text("18446744073709551615"), UINT64_MAX);
}

TEST(ValueReaders, FoundStringsEscapeNonPrintableCharactersAndCombiningMarks) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain text", R"(string "plain text")"},
      {"q\"b\\", R"(string "q\"b\\")"},
      {std::string("t\tn\nr\rz\0", 8), R"(string "t\tn\nr\rz\0")"},
      {"\x01\x1f\x7f", R"(string "\u{1}\u{1f}\u{7f}")"},
      {"\xC2\x85\xC2\xAD", R"(string "\u{85}\u{ad}")"},  // NEL, soft hyphen
      {"e\xCC\x81", R"(string "e\u{301}")"},             // combining acute
      {"\xE2\x80\x8D\xE2\x80\xAE\xEF\xBB\xBF", R"(string "\u{200d}\u{202e}\u{feff}")"},
      {"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "string \"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"\xF3\xB0\x80\x80", R"(string "\u{f0000}")"},  // private use plane 15
      {"'", R"(string "'")"},
      {"\xFF", R"(string "\x{ff}")"},  // only in hand-built values
  };
  for (const auto& [text, found] : cases) {
    SCOPED_TRACE(found);
    EXPECT_EQ(found_text(JsonToken::of_string(text)), found);
  }
}

TEST(ValueReaders, ContainersOptionalsAndJsonValues) {
  using Ids = json::IdListReader;
  auto ids = read_buffered_id_list(*json_read_buffered_document("[1,-2,9223372036854775807]"));
  ASSERT_TRUE(ids);
  EXPECT_EQ(*ids, (std::vector<std::int64_t>{1, -2, INT64_MAX}));
  // The error names the byte before the container, and here there is none, so the column is 0.
  EXPECT_EQ(json::read_document<Ids>("{}").error().to_string(),
            "invalid type: map, expected a sequence at line 1 column 0");
  EXPECT_EQ(json::read_document<Ids>("[1, 2.5]").error().to_string(),
            "invalid type: floating point `2.5`, expected i64 at line 1 column 7");
  // A syntax error names the offending byte itself: the `2` is the fourth character.
  EXPECT_EQ(json::read_document<Ids>("[1 2]").error().to_string(),
            "expected `,` or `]` at line 1 column 4");

  using Set = json::SetReader<json::U32Reader>;
  auto set = json::read_document<Set>("[3,1,3,3]");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->size(), 2u);

  using Map = json::MapReader<json::U32StringKey, json::StringReader>;
  // Keys are compared after parsing, so `"02"` is the key 2. The key `"1"` comes twice and the
  // later value replaces the earlier one, which leaves two entries.
  auto map = json::read_document<Map>(R"({"1":"a","02":"b","1":"c"})");
  ASSERT_TRUE(map);
  EXPECT_EQ(map->size(), 2u);
  EXPECT_EQ(map->at(1), "c");
  EXPECT_EQ(map->at(2), "b");
  // The bad key closes at column 13, and the error names the next byte, the space at column 14.
  EXPECT_EQ(json::read_document<Map>(R"({"1":"a", "x" : "b"})").error().to_string(),
            "invalid digit found in string at line 1 column 14");
  EXPECT_EQ(json::read_document<Map>("[]").error().message,
            "invalid type: sequence, expected a map");
  auto from_buffered = json::read_buffered<Map>(*json_read_buffered_document(R"({"5":"x"})"));
  ASSERT_TRUE(from_buffered);
  EXPECT_EQ(from_buffered->at(5), "x");

  using Optional = json::OptionalReader<json::U8Reader>;
  // The first `*` unwraps the read result; what is compared is the optional inside it. Whitespace
  // around `null` is allowed.
  EXPECT_EQ(*json::read_document<Optional>(" null "), std::nullopt);
  EXPECT_EQ(*json::read_document<Optional>("7"), std::optional<std::uint8_t>(7));
  EXPECT_EQ(json::read_document<Optional>("nul").error().to_string(),
            "EOF while parsing a value at line 1 column 3");
  EXPECT_EQ(json::read_document<Optional>("300").error().message,
            "invalid value: integer `300`, expected u8");

  auto any = json::read_document<json::JsonValueReader>(R"({"b":[1],"a":null})");
  ASSERT_TRUE(any);
  // The text has `b` before `a`, so this equality does not depend on the order of members in the
  // input.
  EXPECT_EQ(*any, JsonValue(JsonObject{{"a", JsonValue()}, {"b", JsonArray{1}}}));
  EXPECT_EQ(json::read_document<json::JsonValueReader>("[1] 2").error().to_string(),
            "trailing characters at line 1 column 5");
}

}  // namespace
}  // namespace tide_link
