/*
 * Checks how one JSON text part, and a list of them, becomes NetworkText. A part is first read as
 * the kind it names; when that does not work out, an object with a string under "text" still gives
 * a plain text part. Arrays are read as a kind or not at all. The shared runner parses each case,
 * reads the part from the borrowed value, compares the result or the error, and finally confirms
 * that the value was left unchanged.
 */
#include "tide_link/protocol/network_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tide_link/json/json_reader.h"

namespace tide_link {
namespace {

using NT = NetworkText;

// A list that holds a bad part reports this same message, without saying which element failed.
constexpr const char* kPartError = "data did not match any variant of untagged enum NetworkText";

BufferedValue buffered(const std::string& text) {
  // Bad JSON in a case is reported here, apart from the reader under test, and a default value is
  // returned so that the caller can go on.
  auto value = json_read_buffered_document(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : BufferedValue();
}

struct PartCase {
  std::string json;
  std::optional<NT> expected;  // none: the part fails
};

void run(const std::vector<PartCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Kept in a named constant because the reader borrows it and it is compared again after the
    // read.
    const BufferedValue value = buffered(c.json);
    auto part = read_text_part(value);
    // An empty expectation means that both the kind and the plain text reading must fail, not that
    // the part reads as empty text.
    if (c.expected) {
      ASSERT_TRUE(part.ok()) << part.error().message;
      EXPECT_EQ(*part, *c.expected);
    } else {
      ASSERT_FALSE(part.ok());
      EXPECT_EQ(part.error().message, kPartError);
    }
    // Parses the text a second time for the comparison, which shows a reader that moved strings
    // out of the value it was lent.
    EXPECT_EQ(value, buffered(c.json)) << "the value is lent and must stay unchanged";
  }
}

// The expected result of the fallback: the string as it was sent, with no trace of the kind that
// failed.
NT text(std::string t) { return NT{NT::Text{std::move(t)}}; }

TEST(NetworkText, ReadsEachKindAndFallsBackToText) {
  // Limits are tried from both sides. Flags 255 fit but 256 do not, and the id 9223372036854775808
  // is one above the signed 64-bit maximum, so that part falls back to its digits as text. A
  // player of 1.0 is refused too, since a float does not count as an integer even when it is
  // whole.
  run({
      {R"({"text":"Hello"})", text("Hello")},
      {R"({"type":"text","text":"Hello"})", text("Hello")},
      {R"({"type":"player_id","text":"3"})", NT{NT::PlayerId{3}}},
      {R"({"type":"player_name","text":"A"})", NT{NT::PlayerName{"A"}}},
      {R"({"type":"item_id","text":"123456","player":2,"flags":1})", NT{NT::ItemId{123456, 2, 1}}},
      {R"({"type":"item_id","text":"-9223372036854775808","player":4294967295,"flags":255})",
       NT{NT::ItemId{INT64_MIN, 4294967295u, 255}}},
      {R"({"type":"location_id","text":"-5","player":1})", NT{NT::LocationId{-5, 1}}},
      {R"({"type":"entrance_name","text":"Door"})", NT{NT::EntranceName{"Door"}}},
      {R"({"type":"color","text":"x","color":"red"})", NT{NT::Color{"x", TextColor::Red}}},
      {R"({"type":"color","text":"x","color":"white_bg"})", NT{NT::Color{"x", TextColor::WhiteBg}}},
      // The position of "type" does not matter, and keys a kind lacks are ignored.
      {R"({"text":"A","type":"player_name"})", NT{NT::PlayerName{"A"}}},
      {R"({"type":"player_name","text":"A","color":"red","player":4})", NT{NT::PlayerName{"A"}}},
      // A kind whose fields do not read keeps its text.
      {R"({"type":"item_id","text":"123456","player":2})", text("123456")},
      {R"({"type":"item_id","text":"123456","player":2,"flags":256})", text("123456")},
      {R"({"type":"item_id","text":"9223372036854775808","player":2,"flags":0})",
       text("9223372036854775808")},
      {R"({"type":"location_id","text":"-5","player":-1})", text("-5")},
      {R"({"type":"location_id","text":"5","player":1.0})", text("5")},
      {R"({"type":"player_name","text":"A","type":"player_name"})", text("A")},
      // Unknown kinds, including the protocol's plain kinds, read as text.
      {R"({"type":"item_name","text":"Sword"})", text("Sword")},
      {R"({"type":null,"text":"n"})", text("n")},
      {R"({"type":"Player_Name","text":"n"})", text("n")},
      {R"({"type":"text","text":""})", text("")},
  });
}

// Slot numbers and ids are held in strings: these are the texts that parse, and the ones that
// leave a plain text part.
TEST(NetworkText, ParsesNumbersHeldInStrings) {
  // A leading plus and leading zeros are accepted, so "+3" and "003" both give 3. A space, a lone
  // sign, an exponent or an empty string does not parse. 4294967295 is the largest slot; one more
  // leaves the digits as plain text. A minus fails for a player id but parses for a location id,
  // which is signed.
  run({
      {R"({"type":"player_id","text":"+3"})", NT{NT::PlayerId{3}}},
      {R"({"type":"player_id","text":"003"})", NT{NT::PlayerId{3}}},
      {R"({"type":"player_id","text":"4294967295"})", NT{NT::PlayerId{4294967295u}}},
      {R"({"type":"player_id","text":"abc"})", text("abc")},
      {R"({"type":"player_id","text":"-1"})", text("-1")},
      {R"({"type":"player_id","text":""})", text("")},
      {R"({"type":"player_id","text":"+"})", text("+")},
      {R"({"type":"player_id","text":" 3"})", text(" 3")},
      {R"({"type":"player_id","text":"4294967296"})", text("4294967296")},
      {R"({"type":"location_id","text":"+7","player":0})", NT{NT::LocationId{7, 0}}},
      {R"({"type":"location_id","text":"-","player":0})", text("-")},
      {R"({"type":"location_id","text":"1e3","player":0})", text("1e3")},
      // A JSON number where the string is due fails both readings.
      {R"({"type":"player_id","text":3})", std::nullopt},
  });
}

TEST(NetworkText, ReadsColourForms) {
  // A colour may be a name or an object with that name as its single key, holding null or an empty
  // object. Any other content, a second key or a name in the wrong case fails the colour, and the
  // part keeps its text "x" without one.
  run({
      {R"({"type":"color","text":"x","color":{"red":null}})", NT{NT::Color{"x", TextColor::Red}}},
      {R"({"type":"color","text":"x","color":{"bold":{}}})", NT{NT::Color{"x", TextColor::Bold}}},
      {R"({"type":"color","text":"x","color":"purple"})", text("x")},
      {R"({"type":"color","text":"x","color":"Red"})", text("x")},
      {R"({"type":"color","text":"x","color":3})", text("x")},
      {R"({"type":"color","text":"x","color":null})", text("x")},
      {R"({"type":"color","text":"x","color":{"red":1}})", text("x")},
      {R"({"type":"color","text":"x","color":{"red":{"a":1}}})", text("x")},
      {R"({"type":"color","text":"x","color":{}})", text("x")},
      {R"({"type":"color","text":"x","color":{"red":null,"blue":null}})", text("x")},
      {R"({"type":"color","text":"x","color":["red"]})", text("x")},
      {R"({"type":"color","text":"x"})", text("x")},
  });
}

TEST(NetworkText, AcceptsKindIndexesZeroToFive) {
  // An index must be a JSON integer: the string "2" and the float 1.0 select no kind and leave
  // plain text. Index 6 is one past color, the last kind, at 5.
  run({
      {R"({"type":0,"text":"4"})", NT{NT::PlayerId{4}}},
      {R"({"type":2,"text":"9","player":1,"flags":0})", NT{NT::ItemId{9, 1, 0}}},
      {R"({"type":5,"text":"c","color":"cyan"})", NT{NT::Color{"c", TextColor::Cyan}}},
      {R"({"type":6,"text":"a"})", text("a")},
      {R"({"type":-1,"text":"a"})", text("a")},
      {R"({"type":1.0,"text":"a"})", text("a")},
      {R"({"type":"2","text":"a"})", text("a")},
  });
}

TEST(NetworkText, ReadsTheArrayFormOnlyAsAKind) {
  // Elements after the kind fill its fields by position, so [3,"-2",7] is a location id of -2 with
  // player 7. The count must match exactly: one value too many for color, or the missing flags of
  // item_id, fails. Even ["text","a"] fails, because the text fallback needs an object.
  run({
      {R"(["player_name","Eve"])", NT{NT::PlayerName{"Eve"}}},
      {R"(["color","x","blue"])", NT{NT::Color{"x", TextColor::Blue}}},
      {R"([3,"-2",7])", NT{NT::LocationId{-2, 7}}},
      {R"(["color","x","blue",1])", std::nullopt},
      {R"(["item_id","5",1])", std::nullopt},
      {R"(["text"])", std::nullopt},
      {R"(["text","a"])", std::nullopt},
      {R"([6,"a"])", std::nullopt},
      {R"([])", std::nullopt},
  });
}

TEST(NetworkText, FailsWithoutAUsableText) {
  // The fallback needs an object with exactly one "text" that holds a string. A repeated key fails
  // even though both values are strings, and so does a known kind that lacks the key.
  run({
      {R"("Hello")", std::nullopt},
      {R"(5)", std::nullopt},
      {R"(null)", std::nullopt},
      {R"(true)", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"type":"player_name"})", std::nullopt},
      {R"({"type":"player_name","text":"A","text":"B"})", std::nullopt},
      {R"({"text":null})", std::nullopt},
      {R"({"text":["a"]})", std::nullopt},
  });
}

TEST(NetworkText, ReadsListsInOrderAndFailsAsAWhole) {
  auto empty = read_text_parts(buffered("[]"));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());

  // Object and array forms may be mixed within one list, and the results keep the order of the
  // elements.
  auto three = read_text_parts(
      buffered(R"([{"text":"a"},{"type":"player_id","text":"1"},["entrance_name","e"]])"));
  ASSERT_TRUE(three.ok()) << three.error().message;
  EXPECT_EQ(*three, (std::vector<NT>{text("a"), NT{NT::PlayerId{1}}, NT{NT::EntranceName{"e"}}}));

  // The bad middle element discards the good part before it as well; no partial list is returned.
  auto broken = read_text_parts(buffered(R"([{"text":"a"},5,{"text":"c"}])"));
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().message, kPartError);
}

}  // namespace
}  // namespace tide_link
