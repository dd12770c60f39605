/*
 * Sends whole frames through the frame decoder and compares the resulting Connected and
 * ConnectionRefused records, or the exact error message. For Connected, a fresh ConnectedMembers
 * holds the body as pieces of raw JSON, `connected` applies a change to it, and `frame` joins the
 * pieces into a one-packet frame. `slot_info` and `slot` narrow that down to the slot table and to
 * one slot record. In the tables, an empty error string means the frame must decode, after which
 * the row's check runs if it has one. Working on raw text lets a row hold repeated keys and
 * malformed values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_test_support.h"
#include "tide_link/protocol/connected.h"
#include "tide_link/protocol/connection_refused.h"

namespace tide_link {
namespace {

using testing::PacketCase;
using testing::run_packet_cases;

// A valid Connected body as members; each case replaces or drops some of them.
struct ConnectedMembers {
  // The members are JSON source text, not values: "0" here becomes the number 0, and a JSON string
  // needs its own quotes inside the text.
  std::string team = "0";
  std::string slot = "1";
  std::string players = R"([{"team":0,"slot":1,"alias":"Al","name":"Alice"}])";
  // Unsorted and with a repeat, so ReadsEveryField can show that the list is neither sorted nor
  // reduced to distinct ids.
  std::string missing_locations = "[3,1,3]";
  std::string checked_locations = "[-1]";
  std::string slot_data = R"({"goal":1})";
  std::string slot_info = R"({"1":{"name":"Alice","game":"Zolvin 2","type":1,"group_members":[]}})";
  std::string hint_points = "-5";

  // `cmd` is written first without condition, so `add` can put a comma before whatever it appends,
  // even when earlier members were left out.
  std::string frame() const {
    std::string out = R"([{"cmd":"Connected")";
    auto add = [&](const char* key, const std::string& value) {
      // The marker drops the member altogether. That differs from the text "null", which is
      // written and reaches the decoder as a value.
      if (value != "<absent>") out += std::string(",\"") + key + "\":" + value;
    };
    add("team", team);
    add("slot", slot);
    add("players", players);
    add("missing_locations", missing_locations);
    add("checked_locations", checked_locations);
    add("slot_data", slot_data);
    add("slot_info", slot_info);
    add("hint_points", hint_points);
    return out + "}]";
  }
};

// Starts from a new valid body on every call, so one case's change cannot reach another. `change`
// must take the members by reference for its edits to count.
template <class Change>
std::string connected(Change change) {
  ConnectedMembers members;
  change(members);
  return members.frame();
}
// Must match the literal compared in ConnectedMembers::frame. If the two differed, the marker
// itself would be written into the body and break the JSON.
constexpr const char* kAbsent = "<absent>";
// Adds the braces itself, so callers pass bare members and an empty string gives the empty table
// `{}`.
std::string slot_info(const std::string& members) {
  return connected([&](ConnectedMembers& m) { m.slot_info = "{" + members + "}"; });
}
// The key is fixed at 1, which is why a check on the result looks the slot up with at(1).
std::string slot(const std::string& record) { return slot_info(R"("1":)" + record); }

TEST(Connected, ReadsEveryField) {
  const auto c = testing::decode_single<Connected>(ConnectedMembers{}.frame());
  EXPECT_EQ(c.team, 0u);
  EXPECT_EQ(c.slot, 1u);
  EXPECT_EQ(c.players, (std::vector<NetworkPlayer>{{0, 1, "Al", intern("Alice")}}));
  EXPECT_EQ(c.missing_locations, (std::vector<std::int64_t>{3, 1, 3}));
  EXPECT_EQ(c.checked_locations, (std::vector<std::int64_t>{-1}));
  EXPECT_EQ(c.slot_data, JsonValue(JsonObject{{"goal", JsonValue(1)}}));
  EXPECT_EQ(
      c.slot_info,
      (SlotTable{{1, NetworkSlot{intern("Alice"), intern("Zolvin 2"), SlotType::Player, {}}}}));
  EXPECT_EQ(c.hint_points, -5);

  // The array form, with a player and a slot in array form too.
  const auto a = testing::decode_single<Connected>(
      R"([["Connected",2,3,[[0,1,"A","B"]],[],[],null,{"+7":["G","Zolvin 2",2,[1,2]]},0]])");
  // In array form the values follow the packet name by position: team, slot, players, missing
  // locations, checked locations, slot data, slot table, hint points. So 2 is the team and 3 the
  // slot.
  EXPECT_EQ(a.team, 2u);
  EXPECT_EQ(a.players, (std::vector<NetworkPlayer>{{0, 1, "A", intern("B")}}));
  // Null is an accepted value for slot_data, whereas leaving the member out is an error, as
  // Refusals shows.
  EXPECT_TRUE(a.slot_data.is_null());
  EXPECT_EQ(
      a.slot_info,
      (SlotTable{{7, NetworkSlot{intern("G"), intern("Zolvin 2"), SlotType::Group, {1, 2}}}}));
}

TEST(Connected, Refusals) {
  // Missing members are reported in field order: with slot_info and hint_points both gone,
  // slot_info is named. The numeric rows sit one step outside the range: 9223372036854775808 is
  // one above the signed 64-bit maximum, and 4294967296 one above the unsigned 32-bit maximum. The
  // lengths in the array errors leave out the packet name, so the short row counts 7 values and
  // the long one 9.
  const std::vector<PacketCase<Connected>> cases = {
      {"first missing in order", connected([](auto& m) { m.slot_info = m.hint_points = kAbsent; }),
       "missing field `slot_info`"},
      {"team missing whatever else is", connected([](auto& m) { m.team = m.slot_data = kAbsent; }),
       "missing field `team`"},
      {"an early bad value before a missing key", connected([](auto& m) {
         // The bad value is met while members are being read. That slot_info is missing can be
         // known only at the end of the object, so the type error comes out first.
         m.players = "5";
         m.slot_info = kAbsent;
       }),
       "invalid type: integer `5`, expected a sequence"},
      {"slot_data absent", connected([](auto& m) { m.slot_data = kAbsent; }),
       "missing field `slot_data`"},
      {"players null", connected([](auto& m) { m.players = "null"; }),
       "invalid type: null, expected a sequence"},
      {"location id too large",
       connected([](auto& m) { m.missing_locations = "[9223372036854775808]"; }),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"location id a float", connected([](auto& m) { m.checked_locations = "[1.0]"; }),
       "invalid type: floating point `1.0`, expected i64"},
      {"team negative", connected([](auto& m) { m.team = "-1"; }),
       "invalid value: integer `-1`, expected u32"},
      {"slot too large", connected([](auto& m) { m.slot = "4294967296"; }),
       "invalid value: integer `4294967296`, expected u32"},
      {"hint points out of range",
       connected([](auto& m) { m.hint_points = "9223372036854775808"; }),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"one bad player", connected([](auto& m) { m.players = R"([[0,1,"A","B"],[0,1,"A"]])"; }),
       "invalid length 3, expected struct NetworkPlayer with 4 elements"},
      {"short array", R"([["Connected",0,1,[],[],[],null,{}]])",
       "invalid length 7, expected struct Connected with 8 elements"},
      {"long array", R"([["Connected",0,1,[],[],[],null,{},0,0]])",
       "invalid length 9, expected 8 elements in sequence"},
  };
  run_packet_cases(cases);
}

TEST(Connected, PlayerRecord) {
  // Takes the whole list with its brackets, unlike `slot_info`, which adds the braces for its
  // caller.
  auto players = [](const std::string& list) {
    return connected([&](ConnectedMembers& m) { m.players = list; });
  };
  // The repeated alias is reported although team, slot and name are missing from that record too,
  // because a duplicate fails as soon as the second key is met.
  const std::vector<PacketCase<Connected>> cases = {
      {"empty list", players("[]"), "", [](const Connected& c) { EXPECT_TRUE(c.players.empty()); }},
      {"without alias", players(R"([{"team":0,"slot":1,"name":"B"}])"), "missing field `alias`"},
      {"alias twice", players(R"([{"alias":"A","alias":"A"}])"), "duplicate field `alias`"},
      {"alias not a string", players(R"([{"team":0,"slot":1,"alias":1,"name":"B"}])"),
       "invalid type: integer `1`, expected a string"},
      {"element a string", players(R"(["A"])"),
       R"(invalid type: string "A", expected struct NetworkPlayer)"},
  };
  run_packet_cases(cases);
}

TEST(Connected, SlotTable) {
  // The two records differ in name and type, so a row where two keys collide can tell which record
  // survived.
  const NetworkSlot a{intern("A"), intern("Zolvin 2"), SlotType::Player, {}};
  const NetworkSlot b{intern("B"), intern("Zolvin 2"), SlotType::Spectator, {}};
  const std::string record_a = R"({"name":"A","game":"Zolvin 2","type":1,"group_members":[]})";
  // Array form, in the order name, game, type, group members. Type 0 is expected to read as
  // Spectator, where record_a's 1 reads as Player.
  const std::string record_b = R"(["B","Zolvin 2",0,[]])";
  // The returned check captures `expected` by value because it runs later, inside
  // run_packet_cases, when the parameter no longer exists.
  auto table_is = [](SlotTable expected) {
    return [expected](const Connected& c) { EXPECT_EQ(c.slot_info, expected); };
  };
  // Keys are strings parsed as unsigned 32-bit numbers, so different spellings can meet: "01" and
  // "1" are both slot 1, and the later record replaces the earlier. A leading plus is accepted; a
  // minus, a space or a decimal point is an invalid digit. The slot type is checked in two steps:
  // 300 does not fit u8, while 3 fits but is not one of the known types, hence the two different
  // messages.
  const std::vector<PacketCase<Connected>> cases = {
      {"numbers as keys", slot_info(R"("2":)" + record_b + R"(,"1":)" + record_a), "",
       table_is({{1, a}, {2, b}})},
      {"01 then 1: the later record", slot_info(R"("01":)" + record_a + R"(,"1":)" + record_b), "",
       table_is({{1, b}})},
      {"plus sign", slot_info(R"("+7":)" + record_a), "", table_is({{7, a}})},
      {"largest slot", slot_info(R"("4294967295":)" + record_a), "", table_is({{4294967295u, a}})},
      {"empty table", slot_info(""), "", table_is({})},
      {"negative key", slot_info(R"("-1":)" + record_a), "invalid digit found in string"},
      {"float key", slot_info(R"("1.0":)" + record_a), "invalid digit found in string"},
      {"space before key", slot_info(R"(" 1":)" + record_a), "invalid digit found in string"},
      {"only a plus sign", slot_info(R"("+":)" + record_a), "invalid digit found in string"},
      {"empty key", slot_info(R"("":)" + record_a), "cannot parse integer from empty string"},
      {"key too large", slot_info(R"("4294967296":)" + record_a),
       "number too large to fit in target type"},
      {"slot null", slot_info(R"("1":null)"), "invalid type: null, expected struct NetworkSlot"},
      {"table an array", connected([](auto& m) { m.slot_info = "[]"; }),
       "invalid type: sequence, expected a map"},
      {"slot type 3", slot(R"({"name":"A","game":"G","type":3,"group_members":[]})"),
       "invalid value: 3, expected one of: 0, 1, 2"},
      {"slot type group", slot(R"(["A","G",2,[4]])"), "",
       [](const Connected& c) { EXPECT_EQ(c.slot_info.at(1).type, SlotType::Group); }},
      {"slot type 300", slot(R"(["A","G",300,[]])"), "invalid value: integer `300`, expected u8"},
      {"slot type a string", slot(R"(["A","G","1",[]])"),
       R"(invalid type: string "1", expected u8)"},
      {"short slot", slot(R"(["A","G",1])"),
       "invalid length 3, expected struct NetworkSlot with 4 elements"},
      {"long slot", slot(R"(["A","G",1,[],5])"),
       "invalid length 5, expected 4 elements in sequence"},
      {"group member negative", slot(R"(["A","G",1,[-1]])"),
       "invalid value: integer `-1`, expected u32"},
      {"one bad slot costs the packet", slot_info(R"("1":)" + record_a + R"(,"2":[])"),
       "invalid length 0, expected struct NetworkSlot with 4 elements"},
  };
  run_packet_cases(cases);
}

TEST(ConnectionRefused, DefaultedErrors) {
  using Errors = std::vector<std::string>;
  // Copies the expected list into the check, for the same lifetime reason as `table_is` above.
  auto errors_are = [](Errors expected) {
    return [expected](const ConnectionRefused& r) { EXPECT_EQ(r.errors, expected); };
  };
  // `errors` may be left out in both forms and then reads as an empty list, so an array holding
  // just the packet name decodes here, while Connected refuses a short array. The default covers
  // absence alone: an explicit null is still a type error, and a second `errors` is a duplicate
  // even though both lists are empty.
  const std::vector<PacketCase<ConnectionRefused>> cases = {
      {"absent", R"([{"cmd":"ConnectionRefused"}])", "", errors_are({})},
      {"kept in order",
       R"([{"cmd":"ConnectionRefused","errors":["InvalidSlot","InvalidPassword"]}])", "",
       errors_are({"InvalidSlot", "InvalidPassword"})},
      {"null is not absent", R"([{"cmd":"ConnectionRefused","errors":null}])",
       "invalid type: null, expected a sequence"},
      {"not strings", R"([{"cmd":"ConnectionRefused","errors":[1]}])",
       "invalid type: integer `1`, expected a string"},
      {"twice", R"([{"cmd":"ConnectionRefused","errors":[],"errors":[]}])",
       "duplicate field `errors`"},
      {"empty array form", R"([["ConnectionRefused"]])", "", errors_are({})},
      {"array form", R"([["ConnectionRefused",["InvalidGame"]]])", "", errors_are({"InvalidGame"})},
      {"long array form", R"([["ConnectionRefused",[],[]]])",
       "invalid length 2, expected 1 element in sequence"},
  };
  run_packet_cases(cases);
}

}  // namespace
}  // namespace tide_link
