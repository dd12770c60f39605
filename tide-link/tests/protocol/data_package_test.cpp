/*
 * Tests game data on its two routes: the text of a cache file, read and written, and the body of a
 * data package packet. Cache text goes straight to read_cached_game_data, and its errors are
 * compared with line and column. Packet bodies are first parsed into a buffered value and then
 * read, and their errors are compared by message alone. Both routes take a game as an object or as
 * an array, and sword_game is the small record that tests of both compare against.
 */
#include "tide_link/protocol/data_package.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tide_link/json/json_reader.h"

namespace tide_link {
namespace {

// One item, no locations, then the checksum. The array form `[{"Sword":1},{},"abc"]` used below
// has the same order.
GameData sword_game() { return GameData{{{intern("Sword"), 1}}, {}, "abc"}; }

ReadResult<DataPackage> read_packet_body(const std::string& body) {
  auto value = json_read_buffered_document(body);
  // A parse failure is recorded without leaving the function, since gtest's ASSERT macros cannot
  // be used where a value is returned. The next line then falls back to a default BufferedValue
  // instead of dereferencing a failed result.
  EXPECT_TRUE(value.ok()) << body;
  return read_data_package(value.ok() ? *value : BufferedValue());
}

std::string cache_error(const std::string& bytes) {
  auto game = read_cached_game_data(bytes);
  // Stands for success. It equals none of the expected errors, so a broken file that is accepted
  // shows up as a plain mismatch.
  if (game.ok()) return "read";
  return game.error().to_string();
}

TEST(GameDataCache, WritesTheCompactCacheText) {
  std::string out;
  write_game_data(sword_game(), out);
  EXPECT_EQ(out, R"({"item_name_to_id":{"Sword":1},"location_name_to_id":{},"checksum":"abc"})");
  EXPECT_EQ(out.size(), 73u);
}

TEST(GameDataCache, ReadsBackWhatItWrote) {
  GameData game;
  // The names cover a quote, a newline, a control byte and non-ASCII text, and the ids reach both
  // signed 64-bit limits. Sword and Twin share id 1, so names must not be merged by id.
  game.item_name_to_id = {{intern("Sword"), 1},
                          {intern("Schwert \"groß\"\n\x01"), INT64_MIN},
                          {intern("Épée/剣"), INT64_MAX},
                          {intern("Twin"), 1}};
  game.location_name_to_id = {{intern("Cave\\1"), -7}, {intern(""), 0}};
  // The tab must survive the round trip as well, so the checksum needs the same escaping as the
  // names.
  game.checksum = "0123456789abcdef\t";
  std::string out;
  write_game_data(game, out);
  // One name contains a real newline, so finding none in the output means it was written as an
  // escape.
  EXPECT_EQ(out.find('\n'), std::string::npos) << "control characters are escaped";
  EXPECT_NE(out.find("Épée/剣"), std::string::npos) << "non-ASCII is written as its bytes";

  auto read = read_cached_game_data(out);
  // Must stop the test here on failure, because the next line dereferences the result.
  ASSERT_TRUE(read.ok()) << read.error().to_string();
  EXPECT_EQ(*read, game);
}

TEST(GameDataCache, KeepsTheDocumentOrderOfEachMap) {
  // A repeated name takes its later id but keeps its first place.
  auto read =
      read_cached_game_data(R"({"item_name_to_id":{"Zed":3,"Alpha":1,"Mid":2,"Zed":4},)"
                            R"("location_name_to_id":{"Tower":6,"Cave":5},"checksum":"c"})");
  ASSERT_TRUE(read.ok()) << read.error().to_string();
  std::string out;
  // Writing the maps out again makes their order visible as text, so the check does not lean on
  // how map equality treats order.
  write_game_data(*read, out);
  EXPECT_EQ(out, R"({"item_name_to_id":{"Zed":4,"Alpha":1,"Mid":2},)"
                 R"("location_name_to_id":{"Tower":6,"Cave":5},"checksum":"c"})");
}

TEST(GameDataCache, AcceptsTheFormsAValidFileCanTake) {
  struct Case {
    std::string bytes;
    GameData expected;
  };
  // Rows with different bytes share one expected record. Members may come in any order with
  // whitespace around the document, the unlisted `version` is skipped whatever it nests, and the
  // escape for w inside Sword gives the same name as the plain letter. With "Sword" at 5 and then
  // 1, the later id is the one kept.
  const std::vector<Case> cases = {
      {R"({"item_name_to_id":{},"location_name_to_id":{},"checksum":""})", GameData{}},
      {" \t\r\n"
       R"({"checksum":"abc","location_name_to_id":{},"item_name_to_id":{"Sword":1}})"
       "\r\n",
       sword_game()},
      {R"({"item_name_to_id":{"Sword":1},"version":[1,{"x":null}],"location_name_to_id":{},)"
       R"("checksum":"abc"})",
       sword_game()},
      {R"({"item_name_to_id":{"Sword":5,"Sword":1},"location_name_to_id":{},"checksum":"abc"})",
       sword_game()},
      {R"([{"Sword":1},{},"abc"])", sword_game()},
      {R"({"item_name_to_id":{"Max":9223372036854775807,"Min":-9223372036854775808},)"
       R"("location_name_to_id":{},"checksum":""})",
       GameData{{{intern("Max"), INT64_MAX}, {intern("Min"), INT64_MIN}}, {}, ""}},
      {R"({"item_name_to_id":{"S\u0077ord":1},"location_name_to_id":{},"checksum":"abc"})",
       sword_game()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto read = read_cached_game_data(c.bytes);
    ASSERT_TRUE(read.ok()) << read.error().to_string();
    EXPECT_EQ(*read, c.expected);
  }
}

TEST(GameDataCache, RefusesBrokenFilesWithThePositionReached) {
  const std::string no_checksum = R"({"item_name_to_id":{},"location_name_to_id":{}})";
  // Ties the literal to the column expected below: a missing member is noticed at the closing
  // brace, which is byte 47.
  ASSERT_EQ(no_checksum.size(), 47u);
  struct Case {
    std::string bytes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {no_checksum, "missing field `checksum` at line 1 column 47"},
      {R"({"checksum":"a"})", "missing field `item_name_to_id` at line 1 column 16"},
      {"\xEF\xBB\xBF"
       R"({"item_name_to_id":{},"location_name_to_id":{},"checksum":""})",
       "expected value at line 1 column 1"},
      {R"({"item_name_to_id":{},"location_name_to_id":{},"checksum":""} {})",
       "trailing characters at line 1 column 63"},
      {R"([{},{},"abc",1])", "trailing characters at line 1 column 14"},
      {R"([{},{},"abc",])", "trailing comma at line 1 column 14"},
      {R"([{},{}])",
       "invalid length 2, expected struct GameData with 3 elements at line 1 column 7"},
      {R"("abc")", "invalid type: string \"abc\", expected struct GameData at line 1 column 5"},
      {R"({"checksum":"a","checksum":"b"})", "duplicate field `checksum` at line 1 column 26"},
      {R"({"item_name_to_id":{"a":9223372036854775808}})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 43"},
      {R"({"item_name_to_id":{"a":1.0}})",
       "invalid type: floating point `1.0`, expected i64 at line 1 column 27"},
      {R"({"item_name_to_id":{"a":-0}})",
       "invalid type: floating point `-0.0`, expected i64 at line 1 column 26"},
      {R"({"item_name_to_id":{"a":"1"}})",
       "invalid type: string \"1\", expected i64 at line 1 column 27"},
      {R"({"item_name_to_id":[]})", "invalid type: sequence, expected a map at line 1 column 19"},
      {R"({"item_name_to_id":{},"location_name_to_id":{},"checksum":5})",
       "invalid type: integer `5`, expected a string at line 1 column 59"},
      {"{\"item_name_to_id\":{}\n,\"location_name_to_id\":{},\"checksum\":\"\"\n,}",
       "trailing comma at line 3 column 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(cache_error(c.bytes), c.error);
  }
}

TEST(DataPackagePacket, ReadsEveryGame) {
  auto package = read_packet_body(
      R"({"data":{"games":{"A":{"item_name_to_id":{"Sword":1},"location_name_to_id":{},)"
      R"("checksum":"abc"},"B":{"checksum":"","item_name_to_id":{},"location_name_to_id":{}},)"
      R"("A":{"item_name_to_id":{},"location_name_to_id":{"Cave":-3},"checksum":"new"}}}})");
  ASSERT_TRUE(package.ok()) << package.error().message;
  // Three entries leave two games, because "A" occurs twice.
  ASSERT_EQ(package->data.games.size(), 2u);
  // The later entry for a game replaces the earlier one whole.
  EXPECT_EQ(package->data.games.at(intern("A")), (GameData{{}, {{intern("Cave"), -3}}, "new"}));
  EXPECT_EQ(package->data.games.at(intern("B")), GameData{});

  // Arrays are nested here at three levels: the packet body, its data object and the game. The
  // games map between them is still an object, as its keys are the game names.
  auto array_form = read_packet_body(R"([[{"G":[{"Sword":1},{},"abc"]}]])");
  ASSERT_TRUE(array_form.ok()) << array_form.error().message;
  EXPECT_EQ(array_form->data.games.at(intern("G")), sword_game());
}

TEST(DataPackagePacket, RefusesMalformedBodies) {
  struct Case {
    std::string body;
    std::string error;
  };
  // A surplus fourth element is a length error here, as the buffered array's size is known, while
  // the cache reader meets it in the text as trailing characters. The first problem met wins:
  // `"data":1` fails on its type before the second `data` is seen, and a repeated checksum fails
  // before the missing maps are noticed. Floats are reported in normal form, so 1e2 appears as
  // 100.0.
  const std::vector<Case> cases = {
      {R"({})", "missing field `data`"},
      {R"({"data":{}})", "missing field `games`"},
      {R"({"data":{"games":[]}})", "invalid type: sequence, expected a map"},
      {R"({"data":{"games":{"G":[{},{},"c",1]}}})",
       "invalid length 4, expected 3 elements in sequence"},
      {R"({"data":{"games":{"G":[{},{}]}}})",
       "invalid length 2, expected struct GameData with 3 elements"},
      {R"({"data":{"games":{"G":{"checksum":"a","checksum":"a"}}}})", "duplicate field `checksum`"},
      {R"({"data":{"games":{"G":{"item_name_to_id":{},"checksum":"a"}}}})",
       "missing field `location_name_to_id`"},
      {R"({"data":{"games":{"G":{"item_name_to_id":{"a":1e2}}}}})",
       "invalid type: floating point `100.0`, expected i64"},
      {R"({"data":1,"data":2})", "invalid type: integer `1`, expected struct DataPackageObject"},
      {R"([])", "invalid length 0, expected struct DataPackage with 1 element"},
      {R"([{"games":{}},1])", "invalid length 2, expected 1 element in sequence"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto package = read_packet_body(c.body);
    // Ends the test if a body is accepted, since there would be no error to read on the next line.
    ASSERT_FALSE(package.ok());
    EXPECT_EQ(package.error().message, c.error);
  }
}

}  // namespace
}  // namespace tide_link
