#include "kestrune_file_bridge/snapshot_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune_file_bridge {
namespace {

// A snapshot document with `receipts` and `permanent_states` given as written.
std::string document(std::uint64_t heartbeat, const std::string& receipts,
                     const std::string& states, const std::string& extra = "") {
  return "{\n  \"version\": 1,\n  \"contract\": \"c\",\n  \"challenge\": \"ch\",\n"
         "  \"identity\": {\"game\": \"Zolvin 2\", \"seed\": \"s\", \"team\": 0, \"slot\": 3, "
         "\"save\": \"v\"},\n  \"boot\": \"b\",\n  \"heartbeat\": " +
         std::to_string(heartbeat) +
         ",\n  \"capabilities\": {\"locations\": true, \"goal\": true, \"death_link\": false, "
         "\"permanent_effects\": true, \"repeatable_effects\": false},\n  \"ready\": true,\n"
         "  \"checked_locations\": [1001],\n  \"goal\": false,\n  \"receipts\": " +
         receipts + ",\n  \"permanent_states\": " + states + extra + "\n}";
}

std::string receipt(const std::string& id, int item) {
  return "\"" + id + "\": {\"id\": \"" + id +
         "\", \"kind\": \"Permanent\", \"payload\": " + "{\"item\": " + std::to_string(item) +
         ", \"supported\": true}}";
}

std::string receipts_of(int count, int changed_item = -1) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    text += receipt("r:" + std::to_string(100 + i), i == 0 && changed_item >= 0 ? changed_item : i);
  }
  return text + "}";
}

std::string states_of(int count, bool held = true) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    text += "\"r:" + std::to_string(100 + i) + "\": " + (held ? "true" : "false");
  }
  return text + "}";
}

// A payload nested `depth` levels deep: [[...[1]...]].
std::string nested(int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

std::string describe(const tide_link::ReadResult<Snapshot>& result) {
  if (!result) return "error: " + result.error().to_string();
  return "receipts " + std::to_string(result->receipts.size()) + ", states " +
         std::to_string(result->permanent_states.size());
}

// Every document of a sequence gets exactly the answer of a parse of the whole, whatever came
// before it: the same snapshot, or the same error at the same position.
TEST(SnapshotParser, AnswersAsAWholeParseThroughEveryKindOfChange) {
  const std::string receipts = receipts_of(3);
  const std::string states = states_of(3);
  // The depth at which a receipt's payload is refused: the document, receipts, the receipt and
  // the payload object take four levels of the 127.
  const std::string deep_ok =
      "{\"r:100\": {\"id\": \"r:100\", \"kind\": \"Permanent\", "
      "\"payload\": " +
      nested(124) + "}}";
  const std::string too_deep =
      "{\"r:100\": {\"id\": \"r:100\", \"kind\": \"Permanent\", "
      "\"payload\": " +
      nested(125) + "}}";
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"first read", document(1, receipts, states)},
      {"only the heartbeat moved", document(2, receipts, states)},
      {"identical bytes again", document(2, receipts, states)},
      {"one receipt changed, same size", document(3, receipts_of(3, 7), states)},
      {"a permanent state turned false", document(4, receipts_of(3, 7), states_of(3, false))},
      {"a receipt added", document(5, receipts_of(4), states_of(4))},
      {"a receipt removed", document(6, receipts_of(2), states_of(2))},
      {"text after the document", document(7, receipts_of(2), states_of(2)) + " x"},
      {"an undeclared top-level key",
       document(8, receipts_of(2), states_of(2), ",\n  \"fps\": 60")},
      {"receipts given twice", document(9, receipts_of(2), states_of(2), ",\n  \"receipts\": {}")},
      {"cut in half", document(10, receipts_of(2), states_of(2)).substr(0, 200)},
      {"back to good", document(11, receipts_of(2), states_of(2))},
      {"a receipt id repeated", document(12,
                                         receipts_of(2).substr(0, receipts_of(2).size() - 1) +
                                             ", " + receipt("r:100", 9) + "}",
                                         states_of(2))},
      {"a repeated state", document(13, receipts_of(2), "{\"r:100\": true, \"r:100\": false}")},
      {"a changed receipt of the wrong type", document(14, "{\"r:100\": 5}", states_of(2))},
      {"an escaped key in receipts",
       document(15, "{\"r:\\u0031\": {\"id\": \"r:1\", \"kind\": \"Permanent\", \"payload\": 1}}",
                states_of(2))},
      {"receipts spelt with an escape",
       document(16, receipts_of(2), states_of(2))
           .replace(document(16, receipts_of(2), states_of(2)).find("\"receipts\""), 10,
                    "\"rec\\u0065ipts\"")},
      {"a payload at the deepest nesting", document(17, deep_ok, states_of(1))},
      {"a payload one level too deep", document(18, too_deep, states_of(1))},
      {"a comma before a closing brace", document(19, "{\"r:100\": true,}", states_of(1))},
      {"invalid UTF-8 in a changed receipt",
       document(20, "{\"r:100\": {\"id\": \"r:\xff\", \"kind\": \"Permanent\", \"payload\": 1}}",
                states_of(1))},
      {"a form feed between members",
       document(21, "{\"r:100\": true,\f\"r:101\": true}", states_of(1))},
      {"the record as an array", "[1, \"c\"]"},
      {"empty maps", document(22, "{}", "{}")},
  };
  // The two depth cases sit on either side of the limit.
  ASSERT_TRUE(parse_snapshot(document(1, deep_ok, states_of(1))));
  ASSERT_EQ(parse_snapshot(document(1, too_deep, states_of(1))).error().message,
            "recursion limit exceeded");
  SnapshotParser parser;
  for (const auto& c : cases) {
    const auto& answer = parser.parse(c.text);
    const auto expected = parse_snapshot(c.text);
    EXPECT_EQ(describe(answer), describe(expected)) << c.name;
    if (answer && expected) {
      EXPECT_TRUE(*answer == *expected) << c.name;
    } else if (!answer && !expected) {
      EXPECT_EQ(answer.error(), expected.error()) << c.name;
    }
  }
}

TEST(SnapshotParser, AHeartbeatOnlyRewriteParsesNeitherMap) {
  SnapshotParser parser;
  ASSERT_TRUE(parser.parse(document(1, receipts_of(50), states_of(50))));
  EXPECT_EQ(parser.last_path(), SnapshotParser::Path::kWhole);
  const auto& next = parser.parse(document(2, receipts_of(50), states_of(50)));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->heartbeat, 2u);
  EXPECT_EQ(next->receipts.size(), 50u);
  EXPECT_EQ(parser.last_path(), SnapshotParser::Path::kReduced);
  // A broken document is answered by a parse of the whole, and the next good one starts over.
  EXPECT_FALSE(parser.parse(document(3, receipts_of(50), states_of(50)) + ","));
  EXPECT_EQ(parser.last_path(), SnapshotParser::Path::kWhole);
  ASSERT_TRUE(parser.parse(document(4, receipts_of(50), states_of(50))));
  EXPECT_EQ(parser.last_path(), SnapshotParser::Path::kWhole);
}

}  // namespace
}  // namespace kestrune_file_bridge
