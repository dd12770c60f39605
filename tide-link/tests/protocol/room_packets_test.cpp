/*
 * Checks the decoding of whole RoomInfo and RoomUpdate frames, from JSON text to the finished
 * record or the exact error message. RoomInfo frames are built from one valid list of members, in
 * which a case replaces, adds or drops a key, so that an error can be traced to that single
 * change. RoomUpdate frames are written out in full, since their fields may all be absent. Both
 * packets are tried as objects with named keys and as arrays with values by position.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frame_test_support.h"
#include "tide_link/protocol/room_info.h"
#include "tide_link/protocol/room_update.h"

namespace tide_link {
namespace {

using testing::PacketCase;
using testing::run_packet_cases;

// The members of a valid RoomInfo; cases replace or drop some of them.
using Members = std::vector<std::pair<std::string, std::string>>;
// The order matters: the array tests send these values by position, so they must stand in the
// declaration order of the record. The repeated "AP" tag and the repeated "Zolvin 2" checksum are
// deliberate input for the duplicate rules tested below.
Members room_info_members() {
  return {
      {"version", R"({"major":0,"minor":6,"build":6,"class":"Version"})"},
      {"generator_version", R"([0,5,1,"Version"])"},
      {"tags", R"(["AP","AP","Lobby"])"},
      {"password", "false"},
      {"permissions", R"({"release":2,"collect":7,"remaining":0})"},
      {"hint_cost", "10"},
      {"location_check_points", "1"},
      {"games", R"(["Zolvin 2","Archipelago"])"},
      {"datapackage_checksums", R"({"Zolvin 2":"old","Archipelago":"ap","Zolvin 2":"new"})"},
      {"seed_name", R"("S1")"},
      {"time", "1700000000.5"},
  };
}
std::string frame_of(const char* cmd, const Members& members) {
  // Wraps a single packet in the outer array of a frame. Values are pasted in as raw JSON, so a
  // string value must bring its own quotes; keys are quoted here but not escaped.
  std::string out = std::string(R"([{"cmd":")") + cmd + "\"";
  for (const auto& [key, value] : members) out += ",\"" + key + "\":" + value;
  return out + "}]";
}
// A RoomInfo frame with `key` set to `value` (added when absent) or, for "<absent>", dropped.
std::string room_info_with(const std::string& key, const std::string& value) {
  Members members = room_info_members();
  bool found = false;
  // The iterator moves in a different way on each branch: past a key that does not match, to the
  // element that erase returns, or past the value just replaced. Advancing it in the loop header
  // as well would skip the element after an erased one.
  for (auto it = members.begin(); it != members.end();) {
    if (it->first != key) {
      ++it;
      continue;
    }
    found = true;
    if (value == "<absent>") {
      it = members.erase(it);
    } else {
      (it++)->second = value;
    }
  }
  // A key that is not in the valid list goes to the end, after the regular members.
  if (!found) members.emplace_back(key, value);
  return frame_of("RoomInfo", members);
}

TEST(RoomInfo, ReadsEveryField) {
  const auto r = testing::decode_single<RoomInfo>(frame_of("RoomInfo", room_info_members()));
  // The two versions arrive in different forms, this one as an object and the generator's as an
  // array of four elements.
  EXPECT_EQ(r.version, (NetworkVersion{0, 6, 6, "Version"}));
  EXPECT_EQ(r.generator_version, (NetworkVersion{0, 5, 1, "Version"}));
  // The tag list holds "AP" twice, but the set keeps it once.
  EXPECT_EQ(r.tags, (InternedSet{intern("AP"), intern("Lobby")}));
  EXPECT_FALSE(r.password);
  // The order here is release, collect, remaining: the numbers 2, 7 and 0 become Goal, AutoEnabled
  // and Disabled.
  EXPECT_EQ(r.permissions,
            (PermissionMap{Permission::Goal, Permission::AutoEnabled, Permission::Disabled}));
  EXPECT_EQ(r.hint_cost, 10);
  EXPECT_EQ(r.location_check_points, 1u);
  EXPECT_EQ(r.games, (InternedSet{intern("Zolvin 2"), intern("Archipelago")}));
  // For a repeated game the later checksum wins, so "new" replaces "old" without an error. This is
  // unlike the fields of a record, where a repeated key is refused.
  EXPECT_EQ(r.datapackage_checksums,
            (ChecksumMap{{intern("Zolvin 2"), "new"}, {intern("Archipelago"), "ap"}}));
  EXPECT_EQ(r.seed_name, "S1");
  // A tick is 100 nanoseconds, so 1700000000.5 seconds times 10,000,000 gives
  // 17,000,000,005,000,000 ticks after the Unix epoch. The half second adds the 5,000,000.
  EXPECT_EQ(r.time.ticks, kUnixEpochTicks + 17'000'000'005'000'000);

  // Any order and unlisted keys give the same record.
  const Members members = room_info_members();
  Members reversed(members.rbegin(), members.rend());
  // Placed among the known keys rather than at the end, so the reader must skip a nested value and
  // carry on with the fields after it.
  reversed.insert(reversed.begin() + 3, {"extra", R"({"deep":[[{}]]})"});
  EXPECT_EQ(testing::decode_single<RoomInfo>(frame_of("RoomInfo", reversed)), r);

  // The array form holds the fields in declaration order.
  std::string array = R"([["RoomInfo")";
  // Drops the keys and sends the eleven values by position after the packet name.
  for (const auto& [key, value] : room_info_members()) array += "," + value;
  EXPECT_EQ(testing::decode_single<RoomInfo>(array + "]]"), r);
}

TEST(RoomInfo, Refusals) {
  // Each case breaks one thing and expects the full message. A permission is checked in two steps:
  // 300 already fails as u8, while 3 fits u8 but is not among the allowed values. Times fail in
  // different ways as well: -11644473601 lies one second before the earliest time point and 1e12
  // is past the range, whereas 2e19 is reported as an overflow and 1e300 as non-finite. When
  // several fields are missing, the first in declaration order is named.
  const std::vector<PacketCase<RoomInfo>> cases = {
      {"time missing", room_info_with("time", "<absent>"), "missing field `time`"},
      {"first missing in order", frame_of("RoomInfo", {{"password", "true"}}),
       "missing field `version`"},
      {"password a number", room_info_with("password", "0"),
       "invalid type: integer `0`, expected a boolean"},
      {"hint cost too large", room_info_with("hint_cost", "256"),
       "invalid value: integer `256`, expected u8"},
      {"hint cost a float", room_info_with("hint_cost", "10.0"),
       "invalid type: floating point `10.0`, expected u8"},
      {"check points negative", room_info_with("location_check_points", "-1"),
       "invalid value: integer `-1`, expected u64"},
      {"games a string", room_info_with("games", R"("Zolvin 2")"),
       R"(invalid type: string "Zolvin 2", expected a sequence)"},
      {"checksums an array", room_info_with("datapackage_checksums", "[]"),
       "invalid type: sequence, expected a map"},
      {"checksum a number", room_info_with("datapackage_checksums", R"({"G":1})"),
       "invalid type: integer `1`, expected a string"},
      {"seed name null", room_info_with("seed_name", "null"),
       "invalid type: null, expected a string"},
      {"version a string", room_info_with("version", R"("0.6.6")"),
       R"(invalid type: string "0.6.6", expected struct NetworkVersion)"},
      {"version without class", room_info_with("version", R"({"major":0,"minor":6,"build":6})"),
       "missing field `class`"},
      {"version major twice", room_info_with("version", R"({"major":0,"major":0})"),
       "duplicate field `major`"},
      {"version major too large", room_info_with("version", R"([65536,0,0,"Version"])"),
       "invalid value: integer `65536`, expected u16"},
      {"version short array", room_info_with("version", "[0,6,6]"),
       "invalid length 3, expected struct NetworkVersion with 4 elements"},
      {"version long array", room_info_with("version", R"([0,6,6,"Version",1])"),
       "invalid length 5, expected 4 elements in sequence"},
      {"permission 3", room_info_with("permissions", "[3,0,0]"),
       "invalid value: 3, expected one of: 0, 1, 2, 6, 7"},
      {"permission 5 on remaining", room_info_with("permissions", "[0,0,5]"),
       "invalid value: 5, expected one of: 0, 1, 2, 6, 7"},
      {"permission 300", room_info_with("permissions", R"({"release":300})"),
       "invalid value: integer `300`, expected u8"},
      {"permissions without remaining",
       room_info_with("permissions", R"({"release":0,"collect":1})"), "missing field `remaining`"},
      {"time a string of digits", room_info_with("time", R"("100")"),
       R"(invalid type: string "100", expected f64)"},
      {"time null", room_info_with("time", "null"), "invalid type: null, expected f64"},
      {"time before 1601", room_info_with("time", "-11644473601"), kTimePointRangeError},
      {"time far after", room_info_with("time", "1e12"), kTimePointRangeError},
      {"time non-finite", room_info_with("time", "1e300"),
       "got non-finite value when converting float to duration"},
      {"time overflow", room_info_with("time", "2e19"),
       "overflow when converting float to duration"},
      {"time negative overflow", room_info_with("time", "-18446744073709551616"),
       "overflow when converting float to duration"},
      {"tag not a string", room_info_with("tags", "[5]"),
       "invalid type: integer `5`, expected a borrowed string"},
  };
  run_packet_cases(cases);

  // Array forms: the elements present are read first, then their count is checked.
  std::string short_array = R"([["RoomInfo")";
  const Members members = room_info_members();
  // Stops one short of the end, leaving out the time, so ten of the eleven values are sent.
  for (std::size_t i = 0; i + 1 < members.size(); ++i) short_array += "," + members[i].second;
  EXPECT_EQ(testing::decode_failure(short_array + "]]"),
            "invalid length 10, expected struct RoomInfo with 11 elements");
  // The 1 fills the missing time and the null is a twelfth element. The surplus is noticed after
  // the eleven fields have been read, and the message gives the full count sent.
  EXPECT_EQ(testing::decode_failure(short_array + ",1,null]]"),
            "invalid length 12, expected 11 elements in sequence");
  // The array is also too short, but its first element is read before the length matters, so the
  // type error is the one reported.
  EXPECT_EQ(testing::decode_failure(R"([["RoomInfo",1]])"),
            "invalid type: integer `1`, expected struct NetworkVersion");
}

TEST(RoomInfo, PermissionValuesAndTimes) {
  // The keys are pasted into the frame as JSON numbers. These five are all the values accepted;
  // the gap from 3 to 5 is refused.
  const std::map<std::string, Permission> permissions = {{"0", Permission::Disabled},
                                                         {"1", Permission::Enabled},
                                                         {"2", Permission::Goal},
                                                         {"6", Permission::Auto},
                                                         {"7", Permission::AutoEnabled}};
  for (const auto& [text, permission] : permissions) {
    SCOPED_TRACE(text);
    // The keys are sent in the reverse of the record's order, and collect stays at 0 while the
    // other two vary, so a value read by position into collect would show up for nonzero
    // permissions.
    const auto r = testing::decode_single<RoomInfo>(room_info_with(
        "permissions", R"({"remaining":)" + text + R"(,"collect":0,"release":)" + text + "}"));
    EXPECT_EQ(r.permissions, (PermissionMap{permission, Permission::Disabled, permission}));
  }

  // Whole numbers and floats give the same ticks: 100 seconds are 1,000,000,000. The value
  // 0.00000005 is 50 nanoseconds, half a tick, and does not round up to one. The last entry is the
  // lower limit, tick 0, which lies 11,644,473,600 seconds before the Unix epoch.
  const std::vector<std::pair<std::string, std::int64_t>> times = {
      {"100", kUnixEpochTicks + 1'000'000'000},
      {"100.0", kUnixEpochTicks + 1'000'000'000},
      {"100.5", kUnixEpochTicks + 1'005'000'000},
      {"-0", kUnixEpochTicks},
      {"0.00000005", kUnixEpochTicks},
      {"-11644473600", 0},
  };
  for (const auto& [text, ticks] : times) {
    SCOPED_TRACE(text);
    EXPECT_EQ(testing::decode_single<RoomInfo>(room_info_with("time", text)).time.ticks, ticks);
  }
}

TEST(RoomUpdate, FieldsArePresentOrNone) {
  // A default record has no field set, which makes it the expected result for frames that bring
  // nothing usable.
  const RoomUpdate none;
  // Captures the record by value, so the copies stored in the cases do not depend on the local
  // variable.
  auto is_none = [none](const RoomUpdate& r) { EXPECT_EQ(r, none); };
  // An empty message means that the frame must decode, after which the function checks the record.
  // A null counts as an absent field, yet it still uses up the key: tags sent as null and then as
  // a list are a duplicate. Keys that belong to RoomInfo alone are skipped unread, so a time of
  // "never" does no harm here. The array form must always hold seven elements, with null for the
  // fields that are not sent.
  const std::vector<PacketCase<RoomUpdate>> cases = {
      {"empty", R"([{"cmd":"RoomUpdate"}])", "", is_none},
      {"only RoomInfo keys",
       R"([{"cmd":"RoomUpdate","seed_name":"S","time":"never","password":1}])", "", is_none},
      {"seven nulls", R"([["RoomUpdate",null,null,null,null,null,null,null]])", "", is_none},
      {"nulls", R"([{"cmd":"RoomUpdate","hint_points":null,"tags":null,"players":null}])", "",
       is_none},
      {"present fields",
       R"([{"cmd":"RoomUpdate","hint_points":-5,"checked_locations":[5,5,3],"hint_cost":0,)"
       R"("tags":["DeathLink","DeathLink"],"permissions":[0,1,6],"location_check_points":2,)"
       R"("players":[[0,1,"A","B"]]}])",
       "",
       [](const RoomUpdate& r) {
         EXPECT_EQ(r.hint_points, -5);
         // A plain list, so the repeated 5 and the order sent are both kept, unlike the tags
         // below, which collapse into a set.
         EXPECT_EQ(r.checked_locations, (std::vector<std::int64_t>{5, 5, 3}));
         EXPECT_EQ(r.hint_cost, 0);
         EXPECT_EQ(r.tags, (InternedSet{intern("DeathLink")}));
         EXPECT_EQ(r.permissions,
                   (PermissionMap{Permission::Disabled, Permission::Enabled, Permission::Auto}));
         EXPECT_EQ(r.location_check_points, 2u);
         // The player is sent as an array of four values, which fill the record in order.
         EXPECT_EQ(r.players, (std::vector<NetworkPlayer>{{0, 1, "A", intern("B")}}));
       }},
      {"hint points out of range", R"([{"cmd":"RoomUpdate","hint_points":9223372036854775808}])",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"tags null then again", R"([{"cmd":"RoomUpdate","tags":null,"tags":["a"]}])",
       "duplicate field `tags`"},
      {"hint cost out of range", R"([{"cmd":"RoomUpdate","hint_cost":256}])",
       "invalid value: integer `256`, expected u8"},
      {"permission 4", R"([{"cmd":"RoomUpdate","permissions":[0,4,0]}])",
       "invalid value: 4, expected one of: 0, 1, 2, 6, 7"},
      {"six elements", R"([["RoomUpdate",null,null,null,null,null,null]])",
       "invalid length 6, expected struct RoomUpdate with 7 elements"},
      {"eight elements", R"([["RoomUpdate",null,null,null,null,null,null,null,null]])",
       "invalid length 8, expected 7 elements in sequence"},
  };
  run_packet_cases(cases);
}

}  // namespace
}  // namespace tide_link
