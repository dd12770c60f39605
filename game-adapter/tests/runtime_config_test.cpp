// The run's pinned configuration: its pinned values, its written form, and what its strict
// reading refuses.
#include "game_adapter/runtime_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_adapter/pinned_catalog.h"
#include "game_adapter/pinned_contract.h"
#include "zolvin_patch_fixture/valid_patch.h"

namespace game_adapter {
namespace {

using tide_link::JsonArray;
using tide_link::JsonObject;
using tide_link::JsonValue;

// Also true for empty text, so the callers check the length separately.
bool is_lowercase_hex(std::string_view text) {
  return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The values follow the declaration order of the members. The patch names "seed" before "items" on
// purpose, so that the written form shows how the keys of a JSON object are ordered.
RuntimeConfig small_config() {
  return RuntimeConfig{
      1,
      "zolvin2-v0.9.1-vantle-pilot1",
      "ab",
      "cd",
      JsonValue(JsonObject{{"seed", JsonValue("S")}, {"items", JsonValue(JsonArray{1, 2})}}),
      JsonValue(JsonObject{})};
}

// The expectation doesn't end the function, so after a failed write the text so far is still
// returned and the caller's comparison shows how far it got.
std::string written(const RuntimeConfig& config) {
  kestrune_file_bridge::PrettyWriter out;
  EXPECT_TRUE(write_document(out, config));
  return out.take_text();
}

TEST(RuntimeConfig, PinnedConfigurationCarriesTheReleaseValues) {
  const RuntimeConfig config = pinned_runtime_config(game_adapter_test::valid_patch());
  EXPECT_EQ(config.version, 1u);
  EXPECT_EQ(config.contract, "zolvin2-v0.9.1-vantle-pilot1");
  EXPECT_EQ(config.contract.size(), 28u);
  // The digest the release pins is the one its catalog states.
  const JsonValue catalog = load_pinned_catalog();
  // The pointer is dereferenced on the next line, so a catalog without the member has to stop the
  // test here.
  ASSERT_NE(catalog.find("apworld_sha256"), nullptr);
  EXPECT_EQ(JsonValue(config.apworld_sha256), *catalog.find("apworld_sha256"));
  // A SHA-256 digest has 32 bytes, which makes 64 hexadecimal digits.
  EXPECT_EQ(config.apworld_sha256.size(), 64u);
  EXPECT_TRUE(is_lowercase_hex(config.apworld_sha256));
  EXPECT_EQ(config.toolkit_revision.size(), 40u);
  EXPECT_TRUE(is_lowercase_hex(config.toolkit_revision));
  EXPECT_EQ(config.patch, game_adapter_test::valid_patch());
  EXPECT_EQ(config.catalog, catalog);
}

TEST(RuntimeConfig, WrittenPrettyInDeclarationOrderAndReadBack) {
  // Two orders meet in this text: the six outer members keep their declaration order, while the
  // patch's keys come out sorted, "items" before "seed". The text ends at the closing brace
  // without a newline.
  const std::string text = written(small_config());
  EXPECT_EQ(text,
            "{\n"
            "  \"version\": 1,\n"
            "  \"contract\": \"zolvin2-v0.9.1-vantle-pilot1\",\n"
            "  \"apworld_sha256\": \"ab\",\n"
            "  \"toolkit_revision\": \"cd\",\n"
            "  \"patch\": {\n"
            "    \"items\": [\n"
            "      1,\n"
            "      2\n"
            "    ],\n"
            "    \"seed\": \"S\"\n"
            "  },\n"
            "  \"catalog\": {}\n"
            "}");
  auto read = parse_runtime_config(text);
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, small_config());

  // The whole pinned configuration survives the round trip, catalog and patch included.
  const RuntimeConfig pinned = pinned_runtime_config(game_adapter_test::valid_patch());
  // The small configuration has an empty catalog and a tiny patch; this one carries real nested
  // data through the writer and the strict reader.
  auto pinned_read = parse_runtime_config(written(pinned));
  ASSERT_TRUE(pinned_read) << pinned_read.error().to_string();
  EXPECT_EQ(*pinned_read, pinned);
}

TEST(RuntimeConfig, EqualityComparesPatchAndCatalogAsJsonValues) {
  RuntimeConfig other = small_config();
  // Only the second item changes, from an integer to a float of the same value, so a comparison by
  // numeric value would wrongly find the two configurations equal.
  other.patch = JsonValue(
      JsonObject{{"seed", JsonValue("S")}, {"items", JsonValue(JsonArray{1, JsonValue(2.0)})}});
  EXPECT_FALSE(other == small_config());  // 2 and 2.0 differ
  other = small_config();
  // An empty array in place of an empty object: neither has content, so only their kinds can tell
  // them apart.
  other.catalog = JsonValue(JsonArray{});
  EXPECT_FALSE(other == small_config());
}

TEST(RuntimeConfig, StrictReadingRefusesWhatWasNeverWritten) {
  // These members take 96 characters. Behind the opening brace and a comma, an added key starts at
  // column 99, so "extra" with its quotes ends at 105 and "version" at 107, the columns expected
  // below.
  const std::string members =
      "\"version\":1,\"contract\":\"c\",\"apworld_sha256\":\"a\",\"toolkit_revision\":\"t\","
      "\"patch\":{},\"catalog\":null";
  struct Case {
    const char* name;
    std::string text;
    std::string expected;  // empty: read
  };
  // Accepted input has two shapes, an object with exactly the six members or an array of six
  // values in declaration order. A null catalog counts as present, which is different from leaving
  // it out. The number 4294967296 is 2^32, one more than 32 bits can hold.
  const std::vector<Case> cases = {
      {"all six members", "{" + members + "}", ""},
      {"the array form", "[1,\"c\",\"a\",\"t\",{},null]", ""},
      {"an undeclared member", "{" + members + ",\"extra\":0}",
       "unknown field `extra`, expected one of `version`, `contract`, `apworld_sha256`, "
       "`toolkit_revision`, `patch`, `catalog` at line 1 column 105"},
      {"a repeated member", "{" + members + ",\"version\":1}",
       "duplicate field `version` at line 1 column 107"},
      {"a missing member",
       "{\"version\":1,\"contract\":\"c\",\"apworld_sha256\":\"a\",\"toolkit_revision\":\"t\","
       "\"patch\":{}}",
       "missing field `catalog` at line 1 column 83"},
      {"version beyond 32 bits",
       "{\"version\":4294967296,\"contract\":\"c\",\"apworld_sha256\":\"a\","
       "\"toolkit_revision\":\"t\",\"patch\":{},\"catalog\":null}",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 21"},
      {"a contract that is no string",
       "{\"version\":1,\"contract\":7,\"apworld_sha256\":\"a\",\"toolkit_revision\":\"t\","
       "\"patch\":{},\"catalog\":null}",
       "invalid type: integer `7`, expected a string at line 1 column 25"},
      {"not an object", "\"config\"",
       "invalid type: string \"config\", expected struct RuntimeConfig at line 1 column 8"},
      {"an array of five", "[1,\"c\",\"a\",\"t\",{}]",
       "invalid length 5, expected struct RuntimeConfig with 6 elements at line 1 column 18"},
  };
  for (const Case& c : cases) {
    auto read = parse_runtime_config(c.text);
    if (c.expected.empty()) {
      // The streamed text is evaluated only when the expectation fails, so the error is not asked
      // for on a successful read.
      EXPECT_TRUE(read) << c.name << ": " << read.error().to_string();
    } else {
      ASSERT_FALSE(read) << c.name;
      EXPECT_EQ(read.error().to_string(), c.expected) << c.name;
    }
  }
}

}  // namespace
}  // namespace game_adapter
