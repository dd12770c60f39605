/*
 * Takes profiles through reading and writing. load_profile parses the JSON text, fills in missing
 * timings, resolves the two paths against the file's folder and then validates, while
 * write_document, write_json_document and profile_to_json_value go the other way. The stage that
 * refuses a profile shows in the error: parse errors carry the file's path and a position,
 * validation errors carry neither. Tests work on files in a temporary folder or on changed copies
 * of test_profile.
 */
#include "kestrune_file_bridge/profile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "kestrune_file_bridge/document_io.h"

namespace kestrune_file_bridge::testing {
namespace {

using kestrune_client_core::EffectKind;
using tide_link::JsonObject;
using tide_link::JsonValue;

// Leaves out both timings, keeps the endpoint empty, gives item 7 twice and location 3 twice. The
// two items also spell their kind differently, as a plain string and as an object with a null
// member, and both spellings must be readable for the load to succeed.
constexpr const char* kMinimalProfile = R"({
  "bridge_dir": "bridge",
  "journal_path": "journal.json",
  "endpoint": "",
  "slot_name": "Player3",
  "game": "Zolvin 2",
  "save": "save-alpha",
  "contract": "zolvin2-v0.9.1-vantle-pilot1",
  "items": {"7": {"kind": "Permanent", "payload": 1}, "7": {"payload": {"b": 2, "a": 1}, "kind": {"Repeatable": null}}},
  "locations": [3, 1, 3]
})";

TEST(Profile, LoadsWithDefaultsAndResolvesPathsAgainstItsFolder) {
  test_support::TempDir dir;
  auto& env = tide_link::posix_env();
  // The profile lies one level below the temporary folder, so a path resolved against anything but
  // the profile's own folder would not match the expected one.
  std::filesystem::create_directories(dir / "run");
  write_text_file(dir / "run" / "profile.json", kMinimalProfile);
  auto loaded = load_profile(env, dir / "run" / "profile.json");
  ASSERT_TRUE(loaded) << loaded.error();
  // The text holds no timings, so 2000 and 1500 are the defaults.
  EXPECT_EQ(loaded->ack_timeout_ms, 2000u);
  EXPECT_EQ(loaded->stale_after_ms, 1500u);
  EXPECT_EQ(loaded->bridge_dir, dir / "run" / "bridge");
  EXPECT_EQ(loaded->journal_path, dir / "run" / "journal.json");
  EXPECT_EQ(loaded->endpoint, "");  // not checked
  // The later of two entries for one id wins; repeated locations collapse.
  ASSERT_EQ(loaded->items.size(), 1u);
  // Repeatable comes from the second entry for id 7; the first one said Permanent.
  EXPECT_EQ(loaded->items.at(7).kind, EffectKind::Repeatable);
  EXPECT_EQ(loaded->locations, (std::set<std::int64_t>{1, 3}));
  // Nothing but the profile was opened: neither the bridge directory nor the journal exist.
  EXPECT_FALSE(std::filesystem::exists(dir / "run" / "bridge"));
}

TEST(Profile, WrittenFormByteForByteAndRoundTrip) {
  test_support::TempDir dir;
  auto& env = tide_link::posix_env();
  Profile profile = test_profile(dir.path());
  // Writing does not apply the rule that ids are positive: -2 is written without complaint, though
  // validate_profile would refuse it. A null payload is written as null and not left out.
  profile.items[-2] = ItemMapping{EffectKind::Repeatable, JsonValue(nullptr)};
  // The set orders its members, so {3, 1} is written as 1, 3.
  profile.locations = {3, 1};
  PrettyWriter out;
  ASSERT_TRUE(write_document(out, profile));
  EXPECT_EQ(out.text(),
            "{\n"
            "  \"bridge_dir\": \"" +
                profile.bridge_dir.string() +
                "\",\n"
                "  \"journal_path\": \"" +
                profile.journal_path.string() +
                "\",\n"
                "  \"endpoint\": \"ws://localhost:38281\",\n"
                "  \"slot_name\": \"Player3\",\n"
                "  \"game\": \"Zolvin 2\",\n"
                "  \"save\": \"save-alpha\",\n"
                "  \"contract\": \"zolvin2-v0.9.1-vantle-pilot1\",\n"
                "  \"items\": {\n"
                "    \"-2\": {\n"
                "      \"kind\": \"Repeatable\",\n"
                "      \"payload\": null\n"
                "    },\n"
                "    \"17\": {\n"
                "      \"kind\": \"Permanent\",\n"
                "      \"payload\": {\n"
                "        \"item\": 17,\n"
                "        \"supported\": true\n"
                "      }\n"
                "    }\n"
                "  },\n"
                "  \"locations\": [\n"
                "    1,\n"
                "    3\n"
                "  ],\n"
                "  \"ack_timeout_ms\": 2000,\n"
                "  \"stale_after_ms\": 1500\n"
                "}");

  // The negative id has to go before the round trip, because load_profile validates what it reads
  // and would refuse it.
  profile.items.erase(-2);
  const auto path = dir / "profile.json";
  ASSERT_TRUE(write_json_document(env, path, profile));
  auto loaded = load_profile(env, path);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, profile);

  Profile empty = profile;
  empty.items.clear();
  empty.locations.clear();
  PrettyWriter empty_out;
  ASSERT_TRUE(write_document(empty_out, empty));
  // Empty containers stay on one line and are still written, which matters because a reader may
  // treat items and locations as required fields.
  EXPECT_NE(empty_out.text().find("\"items\": {},\n  \"locations\": [],\n"), std::string::npos);

  auto value = profile_to_json_value(profile);
  ASSERT_TRUE(value);
  // In the value form, as in the text, item ids become string keys and the kind becomes its name,
  // so 17 is looked up as "17".
  EXPECT_EQ(*value->find("items")->find("17")->find("kind"), JsonValue("Permanent"));
  EXPECT_EQ(*value->find("locations"), JsonValue(tide_link::JsonArray{JsonValue(1), JsonValue(3)}));
  EXPECT_EQ(*value->find("stale_after_ms"), JsonValue(1500));
}

TEST(Profile, PathsThatAreNotUtf8CannotBeWritten) {
  Profile profile = test_profile("/runs/a");
  // The byte 0xff occurs nowhere in valid UTF-8, so this path cannot become a JSON string. Both
  // ways of writing must report it with the same text instead of altering the path.
  profile.journal_path = "/runs/\xff/journal.json";
  PrettyWriter out;
  auto written = write_document(out, profile);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(profile_to_json_value(profile).error(), "path contains invalid UTF-8 characters");
}

// One change to a valid profile and the verdict it must bring. The change is applied to a fresh
// copy, so cases do not build on one another.
struct BoundCase {
  const char* name;
  std::function<void(Profile&)> change;
  const char* error;  // nullptr: valid
};

TEST(Profile, ValidationRulesInOrder) {
  const char* kTimeouts = "invalid timeout bounds";
  const char* kIds = "item and location IDs must be positive";
  const char* kBound = "profile exceeds catalogue bound";
  // Clears the fixture's own items first so that the count is exact. Ids run from first to first +
  // count - 1: a count of 10001 from 0 covers 0 to 10000.
  auto many_items = [](Profile& p, int count, std::int64_t first) {
    p.items.clear();
    for (int i = 0; i < count; ++i) p.items[first + i] = ItemMapping{};
  };
  // Each timing is tried at both ends of its range and one step outside: 50 and 30000 pass for the
  // acknowledgement, 49 and 30001 fail; for staleness the lower end is 100. Cases that break two
  // rules at once fix which one is reported.
  const std::vector<BoundCase> cases = {
      {"as built", [](Profile&) {}, nullptr},
      {"empty endpoint", [](Profile& p) { p.endpoint.clear(); }, nullptr},
      {"empty slot name", [](Profile& p) { p.slot_name.clear(); },
       "game, save, contract and slot_name must be nonempty"},
      {"empty contract", [](Profile& p) { p.contract.clear(); },
       "game, save, contract and slot_name must be nonempty"},
      {"ack 50", [](Profile& p) { p.ack_timeout_ms = 50; }, nullptr},
      {"ack 30000", [](Profile& p) { p.ack_timeout_ms = 30000; }, nullptr},
      {"ack 49", [](Profile& p) { p.ack_timeout_ms = 49; }, kTimeouts},
      {"ack 30001", [](Profile& p) { p.ack_timeout_ms = 30001; }, kTimeouts},
      {"stale 100", [](Profile& p) { p.stale_after_ms = 100; }, nullptr},
      {"stale 30000", [](Profile& p) { p.stale_after_ms = 30000; }, nullptr},
      {"stale 99", [](Profile& p) { p.stale_after_ms = 99; }, kTimeouts},
      {"stale 30001", [](Profile& p) { p.stale_after_ms = 30001; }, kTimeouts},
      {"timeouts before ids",
       [](Profile& p) {
         // Both the timing and the id are invalid here, and the timing error must win. An id error
         // in its place would mean the checks had changed order.
         p.stale_after_ms = 0;
         // Indexing a missing key inserts a default mapping, which is all that is needed for id 0
         // to be present.
         p.items[0];
       },
       kTimeouts},
      {"item id 0", [](Profile& p) { p.items[0]; }, kIds},
      {"location id -5", [](Profile& p) { p.locations.insert(-5); }, kIds},
      {"10,000 items", [&](Profile& p) { many_items(p, 10000, 1); }, nullptr},
      {"10,001 items", [&](Profile& p) { many_items(p, 10001, 1); }, kBound},
      {"10,001 items, one with id 0", [&](Profile& p) { many_items(p, 10001, 0); }, kIds},
      {"10,001 locations",
       [](Profile& p) {
         // Ids 1 to 10001 are distinct, so the set holds at least 10001 whatever the fixture had
         // put in it.
         for (int i = 1; i <= 10001; ++i) p.locations.insert(i);
       },
       kBound},
  };
  for (const auto& c : cases) {
    Profile profile = test_profile("/runs/a");
    c.change(profile);
    auto valid = validate_profile(profile);
    if (c.error == nullptr) {
      EXPECT_TRUE(valid) << c.name << ": " << valid.error();
    } else {
      // Stops here if the profile passed, since the next line reads an error that would not exist.
      ASSERT_FALSE(valid) << c.name;
      EXPECT_EQ(valid.error(), c.error) << c.name;
    }
  }
}

// A whole profile text and the error it must give, without the path that load_profile puts in
// front.
struct ReadCase {
  const char* name;
  std::string text;
  std::string error;  // after "<path>: "
};

TEST(Profile, ReadingRules) {
  // Head ends in a comma and tail brings the remaining required fields, so a member can be set
  // between them. Head is 105 characters long, which explains the columns: the key "extra" with
  // its quotes takes 7 more, so the error stands at 112, and "game" with its quotes takes 6,
  // giving 111.
  const std::string head =
      R"({"bridge_dir":"b","journal_path":"j","endpoint":"e","slot_name":"s","game":"g",)"
      R"("save":"v","contract":"c",)";
  const std::string tail = R"("items":{},"locations":[]})";
  const std::vector<ReadCase> cases = {
      {"unknown key", head + R"("extra":1,)" + tail,
       "unknown field `extra`, expected one of `bridge_dir`, `journal_path`, `endpoint`, "
       "`slot_name`, `game`, `save`, `contract`, `items`, `locations`, `ack_timeout_ms`, "
       "`stale_after_ms` at line 1 column 112"},
      {"game twice", head + R"("game":"g",)" + tail, "duplicate field `game` at line 1 column 111"},
      {"first missing field in declaration order",
       R"({"bridge_dir":"b","journal_path":"j","endpoint":"e","slot_name":"s","game":"g",)"
       R"("save":"v","locations":[]})",
       "missing field `contract` at line 1 column 105"},
      {"negative timing", head + R"("ack_timeout_ms":-1,)" + tail,
       "invalid value: integer `-1`, expected u64 at line 1 column 124"},
      {"fractional timing", head + R"("stale_after_ms":1500.0,)" + tail,
       "invalid type: floating point `1500.0`, expected u64 at line 1 column 128"},
      {"item key not a number",
       head + R"("items":{"x7":{"kind":"Permanent","payload":1}},)" + R"("locations":[]})",
       "invalid digit found in string at line 1 column 118"},
      {"short array", R"(["b","j","e","s","g","v","c",{}])",
       "invalid length 8, expected struct Profile with 11 elements at line 1 column 32"},
      {"long array", R"(["b","j","e","s","g","v","c",{},[],2000,1500,7])",
       "trailing characters at line 1 column 46"},
      {"trailing text", head + tail + " x", "trailing characters at line 1 column 133"},
      {"comma before brace", head + R"("items":{},"locations":[],})",
       "trailing comma at line 1 column 132"},
  };
  test_support::TempDir dir;
  auto& env = tide_link::posix_env();
  const auto path = dir / "profile.json";
  for (const auto& c : cases) {
    // The same file is rewritten for each case, so the path in front of the message stays the same
    // and just the part after it varies.
    write_text_file(path, c.text);
    auto loaded = load_profile(env, path);
    ASSERT_FALSE(loaded) << c.name;
    EXPECT_EQ(loaded.error(), path.string() + ": " + c.error) << c.name;
  }

  // The array form of nine values is complete: the timings take their defaults.
  write_text_file(path, R"(["b","j","e","s","g","v","c",{},[5]])");
  // Compare the eight values refused above: the array form may stop short of the two timings but
  // not of the locations.
  auto nine = load_profile(env, path);
  ASSERT_TRUE(nine) << nine.error();
  EXPECT_EQ(nine->ack_timeout_ms, 2000u);
  EXPECT_EQ(nine->locations, (std::set<std::int64_t>{5}));
}

TEST(Profile, FileErrors) {
  test_support::TempDir dir;
  auto& env = tide_link::posix_env();
  const auto missing = dir / "missing.json";
  auto loaded = load_profile(env, missing);
  ASSERT_FALSE(loaded);
  // A file that cannot be opened is reported with its path and the system's text, but with no line
  // or column, as nothing was parsed.
  EXPECT_EQ(loaded.error(), missing.string() + ": " + tide_link::os_error_text(ENOENT));

  // One byte over the limit. The content is blank, so a parser reaching it would give a different
  // error; the size must be refused first, and that message has no path in front.
  write_text_file(dir / "big.json", std::string(kMaxDocumentBytes + 1, ' '));
  EXPECT_EQ(load_profile(env, dir / "big.json").error(), "frame exceeds 1 MiB");

  // Validation runs after resolution; its text stands alone.
  write_text_file(
      dir / "p.json",
      std::string(kMinimalProfile).replace(std::string(kMinimalProfile).find("Player3"), 7, ""));
  // Cutting out Player3 leaves an empty slot_name, which parses well and fails in validation.
  EXPECT_EQ(load_profile(env, dir / "p.json").error(),
            "game, save, contract and slot_name must be nonempty");
}

}  // namespace
}  // namespace kestrune_file_bridge::testing
