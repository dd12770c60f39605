/*
 * Holds SnapshotParser, which keeps what it learnt from earlier texts, to the answers of
 * parse_snapshot, which reads every text from the start. Small helpers build snapshot documents
 * out of member texts, so that one member can be changed, moved or broken while the rest stays the
 * same. One test sends a fixed sequence through a single parser, two check through last_path and
 * last_scanned_map_bytes that the shorter route was really taken, and the last one makes random
 * edits. A shortcut that changed a value, an error or its position would fail here.
 */
#include "kestrune_file_bridge/snapshot_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kestrune_file_bridge {
namespace {

// A snapshot document with `receipts` and `permanent_states` given as written.
std::string document(std::uint64_t heartbeat, const std::string& receipts,
                     const std::string& states, const std::string& extra = "") {
  // The two maps go in unchecked, so a test may pass broken JSON. extra lands after the last
  // member and must bring its own leading comma. The heartbeat stands before the maps, so going
  // from 9 to 10 adds a byte and shifts both of them.
  return "{\n  \"version\": 1,\n  \"contract\": \"c\",\n  \"challenge\": \"ch\",\n"
         "  \"identity\": {\"game\": \"Zolvin 2\", \"seed\": \"s\", \"team\": 0, \"slot\": 3, "
         "\"save\": \"v\"},\n  \"boot\": \"b\",\n  \"heartbeat\": " +
         std::to_string(heartbeat) +
         ",\n  \"capabilities\": {\"locations\": true, \"goal\": true, \"death_link\": false, "
         "\"permanent_effects\": true, \"repeatable_effects\": false},\n  \"ready\": true,\n"
         "  \"checked_locations\": [1001],\n  \"goal\": false,\n  \"receipts\": " +
         receipts + ",\n  \"permanent_states\": " + states + extra + "\n}";
}

// The id is written as the key and again inside the receipt, from one argument, so the two agree.
// The payload is raw JSON text, and a string payload has to arrive already quoted.
std::string receipt_with_payload(const std::string& id, const std::string& payload) {
  return "\"" + id + "\": {\"id\": \"" + id +
         "\", \"kind\": \"Permanent\", \"payload\": " + payload + "}";
}

// receipt("r:100", 7) has the key r:100 and the payload {"item": 7, "supported": true}. The length
// follows the digits of item, which lets tests make a member grow or shrink.
std::string receipt(const std::string& id, int item) {
  return receipt_with_payload(id, "{\"item\": " + std::to_string(item) + ", \"supported\": true}");
}

// Receipt i has the id r:100 + i and item i. A changed_item of 0 or more replaces the item of the
// first receipt alone: receipts_of(3, 7) turns its 0 into 7, so the text differs in one byte and
// keeps its size.
std::string receipts_of(int count, int changed_item = -1) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    text += receipt("r:" + std::to_string(100 + i), i == 0 && changed_item >= 0 ? changed_item : i);
  }
  return text + "}";
}

// Gives every state the same value. With the default start the keys match those of receipts_of, so
// a document can carry a state for each receipt.
std::string states_of(int count, bool held = true, int first = 100) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    text += "\"r:" + std::to_string(first + i) + "\": " + (held ? "true" : "false");
  }
  return text + "}";
}

// A map written from its members' texts, in the order given.
std::string map_of(const std::vector<std::string>& members) {
  // Does not sort or look for repeated keys, which is what lets tests build maps that are out of
  // order or hold a key twice.
  std::string text = "{";
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0) text += ", ";
    text += members[i];
  }
  return text + "}";
}

// Receipts from r:`first` on; the keys ascend as the game writes them while they keep one width.
std::vector<std::string> receipt_members(int count, int first = 100) {
  // Text order and number order agree just within one width: "r:1000" sorts before "r:101". Tests
  // with a thousand members therefore start at 1000, which gives r:1000 to r:1999, all with four
  // digits.
  std::vector<std::string> members;
  for (int i = 0; i < count; ++i) members.push_back(receipt("r:" + std::to_string(first + i), i));
  return members;
}

// Hands the member list to edit by reference before joining it, so a test states its change as a
// vector operation and the commas come out right by themselves.
template <class Edit>
std::string edited_receipts(int count, Edit edit, int first = 100) {
  auto members = receipt_members(count, first);
  edit(members);
  return map_of(members);
}

// Twenty receipts, the one at `index` replaced.
std::string twenty_with(std::size_t index, const std::string& member) {
  // Ids start at 100, so index 10 is r:110. The new member brings its own key, which may differ
  // from the one it replaces.
  return edited_receipts(20, [&](auto& members) { members[index] = member; });
}

// `text` as a JSON string.
std::string quoted(const std::string& text) {
  // Escapes quotes and backslashes and nothing else, which is enough for the printable text passed
  // here.
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A payload nested `depth` levels deep: [[...[1]...]].
std::string nested(int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

// Puts the outcome into one line for failure messages. It also tells success from failure, so
// comparing two of these shows a case where one parse accepted what the other refused, which the
// checks on values and errors would skip.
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
  const std::string twenty = map_of(receipt_members(20));
  const std::string twenty_states = states_of(20);
  // The bracket at the end is wrong and a member in the middle differs too. A parser that looked
  // closely at the changed member alone could miss the wrong closing character further on.
  std::string closed_with_bracket = twenty_with(10, receipt("r:110", 3));
  closed_with_bracket.back() = ']';
  // The depth at which a receipt's payload is refused: the document, receipts, the receipt and
  // the payload object take four levels of the 127.
  const std::string deep_ok =
      "{\"r:100\": {\"id\": \"r:100\", \"kind\": \"Permanent\", "
      "\"payload\": " +
      nested(124) + "}}";
  // Three objects are open around the payload, so 124 arrays reach 127 levels and still parse,
  // while 125 reach 128 and are refused. The whole document's depth counts, not the payload's
  // alone, so a parser reading one member by itself must start from the levels around it.
  const std::string too_deep =
      "{\"r:100\": {\"id\": \"r:100\", \"kind\": \"Permanent\", "
      "\"payload\": " +
      nested(125) + "}}";
  struct Case {
    const char* name;
    std::string text;
  };
  // The order is part of the test, since each text is read against what the parser kept from those
  // before it. The "back to" entries restore a good document after one that fails or is unusual,
  // so the next change is measured from a known text. A new case belongs after such an entry, or
  // needs one after it.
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
      // Twenty receipts, changed at their start, middle and end, each compared with the last.
      {"twenty receipts", document(30, twenty, twenty_states)},
      {"the first receipt changed",
       document(31, twenty_with(0, receipt("r:100", 70)), twenty_states)},
      {"the middle one changed too, the first back",
       document(32, twenty_with(10, receipt("r:110", 70)), twenty_states)},
      {"the last receipt changed",
       document(33, twenty_with(19, receipt("r:119", 70)), twenty_states)},
      {"the first and the last changed", document(34,
                                                  edited_receipts(20,
                                                                  [](auto& m) {
                                                                    // Two changes with eighteen untouched members
                                                                    // between them. Measured from the case before, the
                                                                    // first item goes from 0 to 71 and shifts what
                                                                    // follows by a byte, while the last goes from 70 to
                                                                    // 71 and keeps its size.
                                                                    m[0] = receipt("r:100", 71);
                                                                    m[19] = receipt("r:119", 71);
                                                                  }),
                                                  twenty_states)},
      {"back to twenty", document(35, twenty, twenty_states)},
      {"a receipt added at the start",
       document(36, edited_receipts(20, [](auto& m) { m.insert(m.begin(), receipt("r:0", 5)); }),
                twenty_states)},
      {"a receipt added in the middle, the first gone again",
       document(
           37, edited_receipts(20, [](auto& m) { m.insert(m.begin() + 10, receipt("r:1095", 5)); }),
           twenty_states)},
      {"a receipt added at the end",
       document(38, edited_receipts(20, [](auto& m) { m.push_back(receipt("r:200", 5)); }),
                twenty_states)},
      {"a receipt removed at the start",
       document(39, edited_receipts(20, [](auto& m) { m.erase(m.begin()); }), twenty_states)},
      {"a receipt removed in the middle",
       document(40, edited_receipts(20, [](auto& m) { m.erase(m.begin() + 10); }), twenty_states)},
      {"a receipt removed at the end",
       document(41, edited_receipts(20, [](auto& m) { m.pop_back(); }), twenty_states)},
      {"a middle value growing, the rest shifted",
       document(42, twenty_with(10, receipt("r:110", 1234567890)), twenty_states)},
      {"the same value shrinking",
       document(43, twenty_with(10, receipt("r:110", 1)), twenty_states)},
      {"only white space changed between two members",
       document(44, twenty, twenty_states)
           .replace(document(44, twenty, twenty_states).find(", \"r:111\""), 2, ",\n\t ")},
      {"white space before the first key", document(45, "{ " + twenty.substr(1), twenty_states)},
      {"a middle state turned false",
       document(46, twenty,
                std::string(twenty_states).replace(twenty_states.find("true", 100), 4, "false"))},
      {"a middle receipt at the deepest nesting",
       document(47, twenty_with(10, receipt_with_payload("r:110", nested(124))), twenty_states)},
      {"a middle receipt one level too deep",
       document(48, twenty_with(10, receipt_with_payload("r:110", nested(125))), twenty_states)},
      {"back to twenty again", document(49, twenty, twenty_states)},
      // Changes the scan of the change alone must not take for good.
      {"a changed key repeating one before it",
       document(50, twenty_with(10, receipt("r:105", 9)), twenty_states)},
      {"back to twenty", document(51, twenty, twenty_states)},
      {"a changed key repeating one after it",
       document(52, twenty_with(10, receipt("r:115", 9)), twenty_states)},
      {"back to twenty", document(53, twenty, twenty_states)},
      {"a key repeated beside itself",
       document(54,
                edited_receipts(20, [](auto& m) { m.insert(m.begin() + 10, receipt("r:110", 9)); }),
                twenty_states)},
      {"back to twenty", document(55, twenty, twenty_states)},
      {"two keys out of order",
       document(56, edited_receipts(20, [](auto& m) { std::swap(m[3], m[4]); }), twenty_states)},
      {"out of order, another changed", document(57,
                                                 edited_receipts(20,
                                                                 [](auto& m) {
                                                                   // The case before had the same swap, so against it
                                                                   // just r:112 differs. The keys out of order now lie
                                                                   // outside the change, and the answer must still be
                                                                   // right for them.
                                                                   std::swap(m[3], m[4]);
                                                                   m[12] = receipt("r:112", 40);
                                                                 }),
                                                 twenty_states)},
      {"in order again", document(58, twenty, twenty_states)},
      {"an escaped key added in the middle",
       document(59,
                edited_receipts(20,
                                [](auto& m) {
                                  // The escape stands for the digit 1, so the key reads r:10951
                                  // and sorts between r:109 and r:110. Comparing the raw bytes of
                                  // keys would not be enough to tell order or repeats here.
                                  m.insert(m.begin() + 10,
                                           "\"r:1095\\u0031\": {\"id\": \"r:10951\", "
                                           "\"kind\": \"Permanent\", \"payload\": 1}");
                                }),
                twenty_states)},
      {"back to twenty", document(60, twenty, twenty_states)},
      {"a middle string left open, swallowing what follows",
       document(61, twenty, twenty_states)
           .replace(document(61, twenty, twenty_states).find("\"r:110\", \"kind\""), 7,
                    "\"r:110, ")},
      {"back to twenty", document(62, twenty, twenty_states)},
      {"a middle receipt's closing brace gone",
       document(63, twenty, twenty_states)
           .replace(document(63, twenty, twenty_states).find("}}, \"r:111\""), 2, "}")},
      {"back to twenty", document(64, twenty, twenty_states)},
      {"a middle value holding the text of the members after it",
       document(
           65, twenty_with(10, receipt_with_payload("r:110", quoted("}, " + receipt("r:111", 11)))),
           twenty_states)},
      {"a form feed between two middle members",
       document(66, twenty, twenty_states)
           .replace(document(66, twenty, twenty_states).find(", \"r:111\""), 2, ",\f")},
      {"back to twenty", document(67, twenty, twenty_states)},
      {"a middle receipt changed and the receipts closed with a bracket",
       document(68, closed_with_bracket, twenty_states)},
      {"back to twenty", document(68, twenty, twenty_states)},
      {"the receipts emptied", document(68, "{}", twenty_states)},
      {"and filled again", document(69, twenty, twenty_states)},
  };
  // The two depth cases sit on either side of the limit.
  ASSERT_TRUE(parse_snapshot(document(1, deep_ok, states_of(1))));
  // Without these two checks the depth cases could lose their meaning unnoticed: if the limit
  // moved, both parsers would accept or refuse both texts and still agree.
  ASSERT_EQ(parse_snapshot(document(1, too_deep, states_of(1))).error().message,
            "recursion limit exceeded");
  // One parser serves the whole list. A new one for each case would have nothing kept from before,
  // and the shortcuts would go untested.
  SnapshotParser parser;
  for (const auto& c : cases) {
    const auto& answer = parser.parse(c.text);
    // The reference answer comes from the same text with no memory of earlier ones.
    const auto expected = parse_snapshot(c.text);
    EXPECT_EQ(describe(answer), describe(expected)) << c.name;
    // The first comparison has already failed if just one of the two succeeded, so these branches
    // need to deal with agreement alone.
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
  // The first text has nothing to be compared with, so it must be parsed whole.
  EXPECT_EQ(parser.last_path(), SnapshotParser::Path::kWhole);
  const auto& next = parser.parse(document(2, receipts_of(50), states_of(50)));
  ASSERT_TRUE(next);
  // The new heartbeat shows that the reduced route reads the rest of the document afresh and does
  // not hand back the old snapshot, while the 50 receipts show that the kept map is still in the
  // answer.
  EXPECT_EQ(next->heartbeat, 2u);
  EXPECT_EQ(next->receipts.size(), 50u);
  EXPECT_EQ(parser.last_path(), SnapshotParser::Path::kReduced);
  // A broken document is answered by a parse of the whole, and the next good one starts over.
  EXPECT_FALSE(parser.parse(document(3, receipts_of(50), states_of(50)) + ","));
  EXPECT_EQ(parser.last_path(), SnapshotParser::Path::kWhole);
  ASSERT_TRUE(parser.parse(document(4, receipts_of(50), states_of(50))));
  // The maps are the same as in the documents before the broken one, yet the whole route is
  // expected: a failed parse leaves nothing that the next text may build on.
  EXPECT_EQ(parser.last_path(), SnapshotParser::Path::kWhole);
}

// A delivery adds one receipt and one permanent state to maps of a thousand; planning them
// scans what changed, not the maps, and the answer is still the whole parse's.
TEST(SnapshotParser, AChangeToALargeMapScansOnlyTheChange) {
  // Holds the full text of both maps for the second document. The first document is the same for
  // every case.
  struct Case {
    const char* name;
    std::string receipts;
    std::string states;
  };
  const auto states_with = [](const std::string& key) {
    // Puts a state in front of r:1500. The key passed in, r:14995, sorts after r:1499 and before
    // r:1500, so the map stays in ascending order although the new key is longer.
    std::string text = states_of(1000, true, 1000);
    return text.insert(text.find("\"r:1500\""), "\"" + key + "\": true, ");
  };
  const std::vector<Case> cases = {
      {"a receipt added in the middle",
       edited_receipts(
           1000, [](auto& m) { m.insert(m.begin() + 500, receipt("r:14995", 1)); }, 1000),
       states_with("r:14995")},
      {"a receipt added at the end",
       edited_receipts(
           1000, [](auto& m) { m.push_back(receipt("r:2000", 1)); }, 1000),
       states_of(1000, true, 1000)},
      {"the first receipt changed",
       edited_receipts(
           1000, [](auto& m) { m[0] = receipt("r:1000", 77); }, 1000),
       states_of(1000, true, 1000)},
      {"two receipts changed far apart",
       edited_receipts(
           1000,
           [](auto& m) {
             // Items 100 and 900 both become 77, so each member loses a digit and what follows
             // moves. Some 800 unchanged receipts lie between the two, tens of thousands of bytes;
             // treating everything from the first change to the last as changed would break the
             // limit checked below.
             m[100] = receipt("r:1100", 77);
             m[900] = receipt("r:1900", 77);
           },
           1000),
       states_of(1000, true, 1000)},
      {"a receipt removed in the middle",
       edited_receipts(
           1000, [](auto& m) { m.erase(m.begin() + 300); }, 1000),
       states_of(1000, true, 1000)},
  };
  const std::string receipts = map_of(receipt_members(1000, 1000));
  for (const auto& c : cases) {
    // A fresh parser for each case measures every change from the same base and keeps one case's
    // leftovers from helping or hurting the next.
    SnapshotParser parser;
    ASSERT_TRUE(parser.parse(document(1, receipts, states_of(1000, true, 1000))));
    const std::string text = document(2, c.receipts, c.states);
    const auto& answer = parser.parse(text);
    const auto expected = parse_snapshot(text);
    // Both must succeed before they are compared, as these documents are all valid; two equal
    // failures would not do.
    ASSERT_TRUE(answer && expected) << c.name;
    EXPECT_TRUE(*answer == *expected) << c.name;
    // Needed beside the byte limit: the small count means something just when the reduced route
    // gave the answer.
    EXPECT_EQ(parser.last_path(), SnapshotParser::Path::kReduced) << c.name;
    // A receipt is about 80 bytes; a few of them may be scanned again around the change.
    EXPECT_LT(parser.last_scanned_map_bytes(), 500u) << c.name;
  }
}

// Maps edited member by member as a game would (and sometimes as it would not: keys out of
// order or repeated), a step's text now and then damaged byte-wise: every answer is the whole
// parse's, whatever the parser kept from the steps before.
TEST(SnapshotParser, RandomEditsAnswerAsAWholeParse) {
  // The fixed seed gives the same edits on every run, so a failing step can be repeated. The
  // numbers are taken straight from the engine, whose output the standard fixes, and not through a
  // distribution, whose results may differ between libraries.
  std::mt19937 random(18);
  // Gives a number from 0 up to bound - 1. A bound of 0 gives 0, which avoids dividing by zero
  // when a map is empty.
  const auto pick = [&random](std::size_t bound) {
    return bound == 0 ? 0 : static_cast<std::size_t>(random() % bound);
  };
  // The id is kept beside the member text so that places can be found by number. The ids used run
  // from 100 to 159, all three digits wide, so number order is also the text order of the keys.
  std::vector<std::pair<int, std::string>> receipts;  // id, member text
  std::vector<std::pair<int, std::string>> states;
  // Starts both maps with ids 100 to 129. Edits draw from 100 to 159, so about half of the ids
  // drawn are new at first.
  for (int id = 100; id < 130; ++id) {
    receipts.emplace_back(id, receipt("r:" + std::to_string(id), id));
    states.emplace_back(id, "\"r:" + std::to_string(id) + "\": true");
  }
  // Makes one edit to one map: it changes a member, adds one or removes one. The two maps are
  // edited apart from each other, so a receipt may lack its state and the other way round.
  const auto edit = [&](std::vector<std::pair<int, std::string>>& map, bool is_receipts) {
    const int id = 100 + static_cast<int>(pick(60));
    const std::string member =
        is_receipts ? receipt("r:" + std::to_string(id), static_cast<int>(pick(1000)))
                    : "\"r:" + std::to_string(id) + "\": " + (pick(2) == 0 ? "true" : "false");
    // Of ten equal rolls, 0 to 3 change a member, 4 to 6 add one and 7 to 9 remove one. When the
    // map is empty, 0 to 3 fall through to adding, and a removal does nothing.
    const auto roll = pick(10);
    if (roll < 4 && !map.empty()) {
      auto& changed = map[pick(map.size())];
      // The id stays and the value is drawn anew. A state is set to false here, so picking one
      // that is false already leaves the text as it was.
      changed = {changed.first, is_receipts ? receipt("r:" + std::to_string(changed.first),
                                                      static_cast<int>(pick(1000)))
                                            : "\"r:" + std::to_string(changed.first) + "\": false"};
    } else if (roll < 7) {
      const auto sorted = std::lower_bound(
          map.begin(), map.end(), id, [](const auto& entry, int key) { return entry.first < key; });
      // Roll 6 inserts at a random place without looking at the ids, which is how keys come to be
      // repeated or out of order. Rolls 4 and 5 use the sorted place and add nothing if the id is
      // found there.
      if (roll == 6) {
        map.insert(map.begin() + static_cast<std::ptrdiff_t>(pick(map.size() + 1)), {id, member});
      } else if (sorted == map.end() || sorted->first != id) {
        map.insert(sorted, {id, member});
      }
    } else if (!map.empty()) {
      map.erase(map.begin() + static_cast<std::ptrdiff_t>(pick(map.size())));
    }
  };
  // Writes the members in the order the vector holds them, so disorder and repeats made by the
  // edits reach the text.
  const auto text_of = [](const std::vector<std::pair<int, std::string>>& map) {
    std::vector<std::string> members;
    for (const auto& entry : map) members.push_back(entry.second);
    return map_of(members);
  };
  // Mostly characters that carry structure in JSON, so one of them can open a string, close a map
  // early or split a number. The form feed looks like white space but is not allowed as such, and
  // the last entry begins a key without closing it.
  const std::string damage[] = {"\"", ",", "}", "{", "]", "\\", " ", "\f", ":", "1", "\"r:1"};
  SnapshotParser parser;
  int reduced = 0;
  for (std::uint64_t step = 1; step <= 2000; ++step) {
    // Each map is edited in two steps out of three on average, so in about one step in nine
    // neither is touched and the heartbeat alone moves.
    if (pick(3) != 0) edit(receipts, true);
    if (pick(3) != 0) edit(states, false);
    std::string text = document(step, text_of(receipts), text_of(states));
    // About one text in five is damaged, by removing one to three bytes or by inserting one entry.
    // The damage is done to this step's text and not to the two vectors, so later steps start from
    // undamaged members.
    if (pick(5) == 0) {
      const std::size_t at = pick(text.size());
      if (pick(2) == 0) {
        text.erase(at, 1 + pick(3));
      } else {
        text.insert(at, damage[pick(std::size(damage))]);
      }
    }
    const auto& answer = parser.parse(text);
    const auto expected = parse_snapshot(text);
    // Stops at the first difference and prints the text. Later steps depend on what the parser
    // kept, so their results would say little after a wrong answer.
    ASSERT_EQ(describe(answer), describe(expected)) << "step " << step << ": " << text;
    if (answer) {
      ASSERT_TRUE(*answer == *expected) << "step " << step << ": " << text;
    }
    if (parser.last_path() == SnapshotParser::Path::kReduced) ++reduced;
  }
  // Guards the test itself: if the parser fell back to whole parses nearly every time, the answers
  // would agree without the reduced route being tried. Damaged texts and the steps after a failure
  // lower the count, so it cannot be expected to reach 2000.
  EXPECT_GT(reduced, 1000);  // most steps took the reduced path
}

}  // namespace
}  // namespace kestrune_file_bridge
