/*
 * Checks how C++ structs are filled from JSON records given as an object or as an array, and what
 * exactly is reported when that fails. Each struct has a spec listing its fields in order, and the
 * readers look the spec up by type. The same inputs run through raw text, buffered values and
 * parsed values: text errors carry a line and column, buffered ones do not. Small structs with
 * differing field counts and strictness exist to bring out the wording of the messages.
 */
#include "tide_link/json/record_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tide_link {
namespace {

struct Version {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t build = 0;
  std::string class_name;

  friend bool operator==(const Version&, const Version&) = default;
};

// The tag parameter is unnamed and serves to select the overload for the type. The spec is a
// function-local static, so it is built at the first call and the returned reference stays valid
// afterwards.
const auto& json_spec(json::JsonSpecTag<Version>) {
  // The order of the fields is also their position in the array form: [0,6,6,"Version"] fills
  // major, minor, build and class in turn. Reordering them would change which arrays are accepted.
  static const auto spec =
      json::record<Version>("NetworkVersion", json::required_field("major", &Version::major),
                            json::required_field("minor", &Version::minor),
                            json::required_field("build", &Version::build),
                            json::required_field("class", &Version::class_name));
  return spec;
}

// Required, defaulted and optional fields mixed.
struct Settings {
  // The initializers here differ from the defaults in the spec, retries 0 against 9 and enabled
  // false against true, so a test can tell that the spec's default was really applied.
  std::uint32_t limit = 0;
  std::uint32_t retries = 0;
  std::optional<std::string> label;
  bool enabled = false;
};

const auto& json_spec(json::JsonSpecTag<Settings>) {
  static const auto spec =
      json::record<Settings>("Settings", json::required_field("limit", &Settings::limit),
                             json::defaulted_field("retries", &Settings::retries, std::uint32_t{9}),
                             json::optional_field("label", &Settings::label),
                             json::defaulted_field("enabled", &Settings::enabled, true));
  return spec;
}

struct AllDefaulted {
  std::uint32_t a = 0;
  std::string b;
};

// With no required or optional field, both {} and [] are complete input for this record.
const auto& json_spec(json::JsonSpecTag<AllDefaulted>) {
  static const auto spec = json::record<AllDefaulted>(
      "AllDefaulted", json::defaulted_field("a", &AllDefaulted::a, std::uint32_t{4}),
      json::defaulted_field("b", &AllDefaulted::b, std::string("x")));
  return spec;
}

// A strict document holding lenient nested records.
struct Document {
  std::string name;
  std::vector<Version> versions;
  std::optional<Version> current;
};

const auto& json_spec(json::JsonSpecTag<Document>) {
  static const auto spec =
      json::strict_record<Document>("Document", json::required_field("name", &Document::name),
                                    json::defaulted_field("versions", &Document::versions),
                                    json::optional_field("current", &Document::current));
  return spec;
}

// Records with one, two and no fields follow, because the message for an unknown key is worded
// differently for each of these counts.
struct OneField {
  std::string only;
};
const auto& json_spec(json::JsonSpecTag<OneField>) {
  static const auto spec =
      json::strict_record<OneField>("OneField", json::required_field("only", &OneField::only));
  return spec;
}
struct TwoFields {
  std::optional<std::string> a;
  std::optional<std::string> b;
};
const auto& json_spec(json::JsonSpecTag<TwoFields>) {
  static const auto spec =
      json::strict_record<TwoFields>("TwoFields", json::optional_field("a", &TwoFields::a),
                                     json::optional_field("b", &TwoFields::b));
  return spec;
}
struct NoFields {};
const auto& json_spec(json::JsonSpecTag<NoFields>) {
  static const auto spec = json::strict_record<NoFields>("NoFields");
  return spec;
}

// The record that the successful readings below are compared with.
const Version kVersion{0, 6, 6, "Version"};

TEST(RecordReader, ReadsBothFormsFromAllSources) {
  // The spellings cover reordered members, unknown keys with nested values, a key differing in
  // case (Major is not major), escaped keys that match after decoding, and the array form with
  // blanks around it.
  const std::vector<std::string> texts = {
      R"({"major":0,"minor":6,"build":6,"class":"Version"})",
      R"({"class":"Version","build":6,"minor":6,"major":0})",
      R"({"major":0,"extra":[1,{"x":"anything"}],"minor":6,"build":6,"class":"Version","Major":"no"})",
      R"({"m\u0061jor":0,"minor":6,"build":6,"\u0063lass":"Version"})",
      R"( [0, 6, 6, "Version"] )",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    auto from_text = json::read_record_document<Version>(text);
    ASSERT_TRUE(from_text) << from_text.error().to_string();
    EXPECT_EQ(*from_text, kVersion);
    // The buffered document is a temporary that ends with this statement, so the record must own
    // what it keeps; the class name is a std::string for that reason.
    auto from_buffered = json::read_record<Version>(*json_read_buffered_document(text));
    ASSERT_TRUE(from_buffered) << from_buffered.error().to_string();
    EXPECT_EQ(*from_buffered, kVersion);
    auto from_value = json::read_record<Version>(*json_read_document(text));
    ASSERT_TRUE(from_value) << from_value.error().to_string();
    EXPECT_EQ(*from_value, kVersion);
  }
}

struct RecordErrorCase {
  std::string text;
  std::string message;    // from a buffered value: no position
  std::string from_text;  // read straight from the text: with position
};

// Runs each input through both paths and expects both to fail. The text is parsed on its own
// first, so a syntax slip in a test input is not mistaken for a record error.
template <class R>
void run_error_cases(const std::vector<RecordErrorCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto buffered = json_read_buffered_document(c.text);
    ASSERT_TRUE(buffered) << "test input must be valid JSON";
    auto from_buffered = json::read_record<R>(*buffered);
    ASSERT_FALSE(from_buffered);
    // Compares the entire error with one built from the message alone, which also requires that no
    // position was set.
    EXPECT_EQ(from_buffered.error(), ReadError{c.message});
    auto from_text = json::read_record_document<R>(c.text);
    ASSERT_FALSE(from_text);
    EXPECT_EQ(from_text.error().to_string(), c.from_text);
  }
}

TEST(RecordReader, ErrorsOfTheObjectForm) {
  // Where an error points depends on its kind. A missing field names the closing brace, a
  // duplicate the end of the second key (column 18), a wrong scalar its last byte (column 12), and
  // a wrong container the byte before it (column 9). With several fields missing, the first in
  // spec order is reported.
  run_error_cases<Version>({
      {R"({"major":0,"minor":6,"build":6})", "missing field `class`",
       "missing field `class` at line 1 column 31"},
      {R"({"build":6})", "missing field `major`", "missing field `major` at line 1 column 11"},
      {R"({"major":0,"major":1,"minor":6,"build":6,"class":"V"})", "duplicate field `major`",
       "duplicate field `major` at line 1 column 18"},
      {R"({"major":"x"})", R"(invalid type: string "x", expected u16)",
       R"(invalid type: string "x", expected u16 at line 1 column 12)"},
      {R"({"major":[1],"minor":6})", "invalid type: sequence, expected u16",
       "invalid type: sequence, expected u16 at line 1 column 9"},
      {R"({"major":0,"minor":6,"build":6,"class":null})", "invalid type: null, expected a string",
       "invalid type: null, expected a string at line 1 column 43"},
      {R"({"Major":0,"minor":6,"build":6,"class":"V"})", "missing field `major`",
       "missing field `major` at line 1 column 43"},
      {"\"Version\"", R"(invalid type: string "Version", expected struct NetworkVersion)",
       R"(invalid type: string "Version", expected struct NetworkVersion at line 1 column 9)"},
      {"5", "invalid type: integer `5`, expected struct NetworkVersion",
       "invalid type: integer `5`, expected struct NetworkVersion at line 1 column 1"},
  });
  // A null label still counts as seen, so the second label is a duplicate. A default covers an
  // absent key and not a null one, hence the error for retries.
  run_error_cases<Settings>({
      {R"({"label":null,"label":"x","limit":1})", "duplicate field `label`",
       "duplicate field `label` at line 1 column 21"},
      {R"({"limit":1,"retries":null})", "invalid type: null, expected u32",
       "invalid type: null, expected u32 at line 1 column 25"},
  });
}

TEST(RecordReader, ErrorsOfTheArrayForm) {
  // Over-long arrays differ by source. A buffered value knows its length and reports 5, while the
  // text path stops after the fourth element and finds the 5 at column 18 as trailing characters.
  run_error_cases<Version>({
      {"[0,6,6]", "invalid length 3, expected struct NetworkVersion with 4 elements",
       "invalid length 3, expected struct NetworkVersion with 4 elements at line 1 column 7"},
      {"[]", "invalid length 0, expected struct NetworkVersion with 4 elements",
       "invalid length 0, expected struct NetworkVersion with 4 elements at line 1 column 2"},
      {R"([0,6,6,"Version",5])", "invalid length 5, expected 4 elements in sequence",
       "trailing characters at line 1 column 18"},
      {R"([0,6,"6","Version"])", R"(invalid type: string "6", expected u16)",
       R"(invalid type: string "6", expected u16 at line 1 column 8)"},
  });
  run_error_cases<OneField>({
      {R"(["a","b"])", "invalid length 2, expected 1 element in sequence",
       "trailing characters at line 1 column 6"},
      {"[]", "invalid length 0, expected struct OneField with 1 element",
       "invalid length 0, expected struct OneField with 1 element at line 1 column 2"},
  });
  // Over-long from a JSON value, and a trailing comma straight from text.
  auto from_value = json::read_record<Version>(*json_read_document(R"([0,6,6,"V",5])"));
  ASSERT_FALSE(from_value);
  EXPECT_EQ(from_value.error().message, "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(json::read_record_document<Version>(R"([0,6,6,"V" , ])").error().to_string(),
            "trailing comma at line 1 column 14");
  // Elements that run out give defaulted fields their default; an optional field is not
  // defaulted.
  auto short_settings = json::read_record_document<Settings>("[1]");
  ASSERT_FALSE(short_settings);
  EXPECT_EQ(short_settings.error().message,
            "invalid length 2, expected struct Settings with 4 elements");
  // The explicit null fills label, so the array now reaches past the optional field and just
  // enabled falls back to its default.
  auto settings = json::read_record_document<Settings>("[1, 2, null]");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->retries, 2u);
  EXPECT_EQ(settings->label, std::nullopt);
  EXPECT_TRUE(settings->enabled);
  // An empty array is accepted here because both positions can fall back to a default.
  auto defaults = json::read_record_document<AllDefaulted>("[]");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->a, 4u);
  EXPECT_EQ(defaults->b, "x");
}

TEST(RecordReader, AbsentFieldsTakeTheirPresence) {
  auto settings = json::read_record<Settings>(*json_read_buffered_document(R"({"limit":3})"));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->limit, 3u);
  EXPECT_EQ(settings->retries, 9u);
  EXPECT_EQ(settings->label, std::nullopt);
  EXPECT_TRUE(settings->enabled);
  // Given values equal to zero or false must not be taken for absent ones, which would turn them
  // into 9 and true.
  auto given = json::read_record_document<Settings>(
      R"({"enabled":false,"label":"x","retries":0,"limit":3})");
  ASSERT_TRUE(given);
  EXPECT_EQ(given->retries, 0u);
  EXPECT_EQ(given->label, std::optional<std::string>("x"));
  EXPECT_FALSE(given->enabled);
  auto defaults = json::read_record_document<AllDefaulted>("{}");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->a, 4u);
}

TEST(RecordReader, StrictRecordsRefuseUndeclaredKeysWithTheAcceptedNames) {
  // The position is the closing quotation mark of the unknown key: extra fills columns 13 to 19 in
  // the first text. Key case counts here too, so Only is refused where only is known.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"name":"a","extra":1})",
       "unknown field `extra`, expected one of `name`, `versions`, `current` at line 1 column 19"},
      {R"({"only":"a","Only":1})", "unknown field `Only`, expected `only` at line 1 column 18"},
      {R"({"c":1})", "unknown field `c`, expected `a` or `b` at line 1 column 4"},
      {R"({"x":1})", "unknown field `x`, there are no fields at line 1 column 4"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    // Starts out as a success, so a record that reads without error leaves it untouched and the
    // check after the branches fails.
    ReadResult<std::string> failure = std::string("read");
    // The text itself picks the record type, by the first of these substrings found. A new case
    // needs one of them, or it is read as the record without fields.
    if (text.find("name") != std::string::npos) {
      auto r = json::read_record_document<Document>(text);
      if (!r) failure = Err(r.error());
    } else if (text.find("only") != std::string::npos) {
      auto r = json::read_record_document<OneField>(text);
      if (!r) failure = Err(r.error());
    } else if (text.find("\"c\"") != std::string::npos) {
      auto r = json::read_record_document<TwoFields>(text);
      if (!r) failure = Err(r.error());
    } else {
      auto r = json::read_record_document<NoFields>(text);
      if (!r) failure = Err(r.error());
    }
    ASSERT_FALSE(failure);
    EXPECT_EQ(failure.error().to_string(), error);
  }
  // Nested lenient records inside a strict one skip undeclared keys.
  auto document = json::read_record_document<Document>(
      R"({"name":"run","versions":[{"major":0,"minor":6,"build":6,"class":"Version","x":1}],)"
      R"("current":null})");
  ASSERT_TRUE(document) << document.error().to_string();
  ASSERT_EQ(document->versions.size(), 1u);
  EXPECT_EQ(document->versions[0], kVersion);
  EXPECT_EQ(document->current, std::nullopt);
  // Strictness concerns undeclared keys, so an object with no keys is fine for a record with no
  // fields.
  EXPECT_TRUE(json::read_record_document<NoFields>("{}"));
}

TEST(RecordReader, NestedErrorsFromTextNameTheByteWhereTheyLeftTheirValue) {
  // Columns count bytes from 1 within the line. In the first text the inner object spans columns
  // 25 to 35, and its brace at 35 is reported although more text follows.
  const std::vector<std::pair<std::string, std::string>> cases = {
      // A missing field names the nested record's closing brace.
      {R"({"name":"n","versions":[{"major":1} , 2]})", "missing field `minor` at line 1 column 35"},
      // A wrong-typed element names its last byte.
      {R"({"name":"n","versions":[[0,6,6,"V"],true]})",
       "invalid type: boolean `true`, expected struct NetworkVersion at line 1 column 40"},
      // A wrong-typed container names the byte before it.
      {"{\"name\":\"n\",\"versions\":\n  {}}",
       "invalid type: map, expected a sequence at line 2 column 2"},
      // Lexical errors keep their own position.
      {R"({"name":"n","versions":[[0,6,6,"V"] [0]]})", "expected `,` or `]` at line 1 column 37"},
      // A failure in an early member wins over a missing key further on.
      {R"({"versions":5})", "invalid type: integer `5`, expected a sequence at line 1 column 13"},
      {R"({"current":{"major":1,"major":2},"name":"n"})",
       "duplicate field `major` at line 1 column 29"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    // Reading stops at the first failure in text order, so the bad versions value is reported even
    // though the required name is missing as well.
    auto document = json::read_record_document<Document>(text);
    ASSERT_FALSE(document);
    EXPECT_EQ(document.error().to_string(), error);
  }
  // The document must end after the record.
  EXPECT_EQ(json::read_record_document<Version>(R"([0,6,6,"V"] x)").error().to_string(),
            "trailing characters at line 1 column 13");
  // Reading one record from an open reader leaves the rest to the caller.
  JsonReader reader(R"([0,6,6,"Version"], "after")");
  auto version = json::read_record<Version>(reader);
  ASSERT_TRUE(version);
  // The reader stands directly after the closing bracket; even the comma is left, so the caller
  // can go on with its own array or object handling.
  EXPECT_EQ(reader.text().substr(reader.index()), R"(, "after")");
}

TEST(RecordReader, DescriptiveTexts) {
  const auto& version = json_spec(json::JsonSpecTag<Version>{});
  EXPECT_EQ(version.expected(), "struct NetworkVersion");
  EXPECT_EQ(version.array_form_text(), "struct NetworkVersion with 4 elements");
  // Built by hand beside the spec that OneField already has: a variant record puts the enum and
  // variant names into its messages instead of the struct's own.
  const auto variant = json::variant_record<OneField>(
      "NetworkPrint", "Tutorial", json::required_field("only", &OneField::only));
  EXPECT_EQ(variant.expected(), "struct variant NetworkPrint::Tutorial");
  EXPECT_EQ(variant.array_form_text(), "struct variant NetworkPrint::Tutorial with 1 element");
}

}  // namespace
}  // namespace tide_link
