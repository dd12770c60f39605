/*
 * Checks how bounce commands are written and how bounced packets are read back, both as plain data
 * and as death notices. Outgoing values pass through `written` and are compared as whole JSON
 * text. Incoming frames are built by `bounced` and decoded to a `Bounce`, or to an error message
 * through `expect_failures`. In both directions the `DeathLink` tag and the payload type belong
 * together: writing a death payload adds the tag, and reading the tag makes the data be parsed as
 * a death notice.
 */
#include "tide_link/protocol/bounce.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_test_support.h"
#include "tide_link/protocol/client_message.h"

namespace tide_link {
namespace {

using testing::decode_failure;
using testing::decode_single;

// `name` serves only to identify the row in a failure trace; `error` is the bare message, without
// line and column.
struct FailureCase {
  std::string name;
  std::string frame;
  std::string error;
};

void expect_failures(const std::vector<FailureCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + ": " + c.frame);
    EXPECT_EQ(decode_failure(c.frame), c.error);
  }
}

// The writer fills a caller's string, so each call starts from an empty one and returns just this
// command.
std::string written(const Bounce& bounce) {
  std::string out;
  write_client_message(ClientMessage{bounce}, out);
  return out;
}

// 100.5 has an exact binary form, so it can be written as `100.5` and compared as text without
// rounding noise.
DeathLink ann_at_100_5() {
  auto time = time_point_from_epoch_seconds(100.5);
  return DeathLink{*time, std::nullopt, "Ann"};
}

TEST(BounceCommand, WritesPresentMembersInOrder) {
  // An unset address member is left out of the text, but `data` is written even without a payload,
  // as null.
  Bounce plain_slots;
  plain_slots.slots = SlotSet{3};

  Bounce everything;
  everything.games = StringSet{"Zolvin 2"};
  // A set that is present but empty is written as `[]`, which differs from leaving it unset.
  everything.slots = SlotSet{};
  everything.tags = StringSet{"x"};
  // The members are given as `b`, `a` and written as `a`, `b`, so the expected text has them
  // sorted.
  everything.payload = BounceData{JsonObject{{"b", 2}, {"a", 1}}};

  Bounce empty_tags;
  empty_tags.tags = StringSet{};

  Bounce death;
  death.payload = ann_at_100_5();

  // This notice carries the tag already, and the writer must not add it a second time: the
  // expected text equals that of the untagged one.
  Bounce death_with_tag = death;
  death_with_tag.tags = StringSet{"DeathLink"};

  Bounce death_with_cause = death;
  // The epoch is written as `0.0`, so a whole number of seconds keeps its decimal point.
  death_with_cause.payload = DeathLink{kUnixEpoch, "fell \"down\"", "Bo"};

  struct Case {
    std::string name;
    Bounce bounce;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"only slots", plain_slots, R"({"cmd":"Bounce","slots":[3],"data":null})"},
      {"every member", everything,
       R"({"cmd":"Bounce","games":["Zolvin 2"],"slots":[],"tags":["x"],"data":{"a":1,"b":2}})"},
      {"empty tags are written", empty_tags, R"({"cmd":"Bounce","tags":[],"data":null})"},
      {"death notice without tags", death,
       R"({"cmd":"Bounce","tags":["DeathLink"],"data":{"time":100.5,"cause":null,"source":"Ann"}})"},
      {"death notice whose tags hold the tag already", death_with_tag,
       R"({"cmd":"Bounce","tags":["DeathLink"],"data":{"time":100.5,"cause":null,"source":"Ann"}})"},
      {"death notice with a cause", death_with_cause,
       R"({"cmd":"Bounce","tags":["DeathLink"],"data":{"time":0.0,"cause":"fell \"down\"","source":"Bo"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written(c.bounce), c.expected);
  }
}

TEST(BounceCommand, DeathNoticeAddsItsTagToOtherTags) {
  Bounce death;
  death.tags = StringSet{"Other"};
  death.payload = ann_at_100_5();
  const std::string text = written(death);
  // Set order is unspecified: the two tags may come either way.
  const std::string data = R"("data":{"time":100.5,"cause":null,"source":"Ann"}})";
  EXPECT_TRUE(text == R"({"cmd":"Bounce","tags":["Other","DeathLink"],)" + data ||
              text == R"({"cmd":"Bounce","tags":["DeathLink","Other"],)" + data)
      << text;
}

std::string bounced(const std::string& members) {
  // The comma goes in only when members follow, so an empty argument gives the valid frame
  // `[{"cmd":"Bounced"}]`.
  return R"([{"cmd":"Bounced")" + (members.empty() ? "" : "," + members) + "}]";
}

TEST(BouncedPacket, ReadsAddressesAndPlainData) {
  const auto nothing = decode_single<Bounce>(bounced(""));
  EXPECT_EQ(nothing, Bounce{});

  // An explicit null reads the same as an absent member, for the addresses and for `data`.
  const auto nulls =
      decode_single<Bounce>(bounced(R"("games":null,"slots":null,"tags":null,"data":null)"));
  EXPECT_EQ(nulls, Bounce{});

  // Empty arrays, unlike nulls, give sets that are present and empty.
  const auto empty = decode_single<Bounce>(bounced(R"("games":[],"slots":[],"tags":[])"));
  EXPECT_EQ(empty.games, StringSet{});
  EXPECT_EQ(empty.slots, SlotSet{});
  EXPECT_EQ(empty.tags, StringSet{});
  EXPECT_FALSE(empty.is_death_notice());

  // Repeated entries collapse in the sets, and the unknown member `x` is skipped along with its
  // nested object.
  const auto repeated = decode_single<Bounce>(
      bounced(R"("games":["A","B","A"],"slots":[5,5],"data":{"b":[1],"a":null},"x":{"y":1})"));
  EXPECT_EQ(repeated.games, (StringSet{"A", "B"}));
  EXPECT_EQ(repeated.slots, SlotSet{5});
  EXPECT_EQ(std::get<BounceData>(repeated.payload).data,
            JsonValue(JsonObject{{"a", nullptr}, {"b", JsonArray{1}}}));

  // In the array form the values after the command name are games, slots, tags and data, in that
  // order; the null in third place leaves the tags unset.
  const auto array_form = decode_single<Bounce>(R"([["Bounced",["G"],[1],null,"hi"]])");
  EXPECT_EQ(array_form.games, StringSet{"G"});
  EXPECT_EQ(array_form.slots, SlotSet{1});
  EXPECT_FALSE(array_form.tags);
  EXPECT_EQ(std::get<BounceData>(array_form.payload).data, JsonValue("hi"));
}

// Only the exact tag makes a death notice; anything else keeps its data as it came.
TEST(BouncedPacket, OtherTagsGiveThePlainForm) {
  // Each fragment brings its own trailing comma because `data` follows it; the empty one stands
  // for a packet without tags. The tag match is exact, so a change of case or a trailing space
  // defeats it.
  for (const std::string tags :
       {R"("tags":["deathlink","DeathLink "],)", R"("tags":[],)", R"("tags":null,)", ""}) {
    SCOPED_TRACE(tags);
    // This data would fit a death notice, so the tags alone decide that it stays plain JSON.
    const auto b = decode_single<Bounce>(bounced(tags + R"("data":{"time":1,"source":"A"})"));
    ASSERT_FALSE(b.is_death_notice());
    EXPECT_EQ(std::get<BounceData>(b.payload).data,
              JsonValue(JsonObject{{"source", "A"}, {"time", 1}}));
  }
}

TEST(BouncedPacket, RefusesMalformedMembers) {
  // A repeated member is refused even when its first value was null, so being seen counts
  // separately from holding a value. The lengths in the array form errors leave out the command
  // name: `["Bounced",null,null,null]` counts as 3 where 4 are needed.
  expect_failures({
      {"negative slot", bounced(R"("slots":[-1])"), "invalid value: integer `-1`, expected u32"},
      {"slot too large", bounced(R"("slots":[4294967296])"),
       "invalid value: integer `4294967296`, expected u32"},
      {"float slot", bounced(R"("slots":[1.0])"),
       "invalid type: floating point `1.0`, expected u32"},
      {"games not an array", bounced(R"("games":"G")"),
       "invalid type: string \"G\", expected a sequence"},
      {"tag not a string", bounced(R"("tags":[1])"),
       "invalid type: integer `1`, expected a string"},
      {"data twice, the first null", bounced(R"("data":null,"data":1)"), "duplicate field `data`"},
      {"tags twice", bounced(R"("tags":[],"tags":[])"), "duplicate field `tags`"},
      {"short array form", R"([["Bounced",null,null,null]])",
       "invalid length 3, expected struct InternalBounced with 4 elements"},
      {"long array form", R"([["Bounced",null,null,null,null,null]])",
       "invalid length 5, expected 4 elements in sequence"},
  });
}

TEST(BouncedPacket, RecognisesDeathNotices) {
  // The tag list ends in a comma, so the caller must pass at least one more member for the frame
  // to be valid JSON.
  const auto death_frame = [](const std::string& data) {
    return bounced(R"("tags":["DeathLink"],)" + data);
  };
  const auto plain =
      decode_single<Bounce>(death_frame(R"("data":{"time":100.5,"source":"Ann","extra":[1]})"));
  ASSERT_TRUE(plain.is_death_notice());
  EXPECT_EQ(*plain.death_link(), ann_at_100_5());
  EXPECT_EQ(plain.tags, StringSet{"DeathLink"});

  // The order of members inside `data` does not matter, and the other tags and addresses are kept
  // beside the notice.
  const auto with_more = decode_single<Bounce>(bounced(
      R"("tags":["Other","DeathLink"],"slots":[2],"data":{"cause":"lava","source":"Bo","time":0})"));
  ASSERT_TRUE(with_more.is_death_notice());
  EXPECT_EQ(*with_more.death_link(), (DeathLink{kUnixEpoch, "lava", "Bo"}));
  EXPECT_EQ(with_more.tags, (StringSet{"Other", "DeathLink"}));
  EXPECT_EQ(with_more.slots, SlotSet{2});

  const auto null_cause =
      decode_single<Bounce>(death_frame(R"("data":{"cause":null,"source":"Bo","time":0})"));
  ASSERT_TRUE(null_cause.is_death_notice());
  EXPECT_FALSE(null_cause.death_link()->cause);

  // Data may also be an array of time, cause and source; the whole number 100 is accepted as a
  // time.
  const auto array_data = decode_single<Bounce>(death_frame(R"("data":[100,null,"Ann"])"));
  ASSERT_TRUE(array_data.is_death_notice());
  EXPECT_EQ(*array_data.death_link(), (DeathLink{*time_point_from_epoch_seconds(100), {}, "Ann"}));
}

TEST(BouncedPacket, RefusesDeathNoticesWhoseDataDoesNotFit) {
  const auto death_frame = [](const std::string& data) {
    return bounced(R"("tags":["DeathLink"],)" + data);
  };
  // Once the tag is present, data that does not fit is an error and does not fall back to the
  // plain form. The first row passes `games` only to have a member after the comma. With `{}` both
  // `time` and `source` are missing, and `time` is reported. The value 1e12 is a valid number but
  // gives the time point range error.
  expect_failures({
      {"no data", death_frame(R"("games":[])"), "invalid type: null, expected struct DeathLink"},
      {"null data", death_frame(R"("data":null)"), "invalid type: null, expected struct DeathLink"},
      {"string data", death_frame(R"("data":"x")"),
       "invalid type: string \"x\", expected struct DeathLink"},
      {"no source", death_frame(R"("data":{"time":1,"cause":"c"})"), "missing field `source`"},
      {"no time before no source", death_frame(R"("data":{})"), "missing field `time`"},
      {"cause of the wrong type", death_frame(R"("data":{"time":1,"source":"s","cause":5})"),
       "invalid type: integer `5`, expected a string"},
      {"null source", death_frame(R"("data":{"time":1,"source":null})"),
       "invalid type: null, expected a string"},
      {"time as a string", death_frame(R"("data":{"time":"1","source":"s"})"),
       "invalid type: string \"1\", expected f64"},
      {"time out of range", death_frame(R"("data":{"time":1e12,"source":"s"})"),
       kTimePointRangeError},
      {"short array", death_frame(R"("data":[100,null])"),
       "invalid length 2, expected struct DeathLink with 3 elements"},
      {"long array", death_frame(R"("data":[100,null,"a",1])"),
       "invalid length 4, expected fewer elements in array"},
  });
}

}  // namespace
}  // namespace tide_link
