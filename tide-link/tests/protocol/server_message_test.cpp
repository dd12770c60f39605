/*
 * Feeds literal JSON text to decode_server_frame and checks either the messages that come out or
 * the exact error text with its line and column. The tests work from the outside in: empty frames,
 * the frame array and packet envelope, the places a command may stand, one packet of each command,
 * name matching on its own and the nesting limit. Expected errors are mostly whole strings, so a
 * change in wording or in how far the decoder reads before it fails shows up here.
 */
#include "tide_link/protocol/server_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_test_support.h"

namespace tide_link {
namespace {

// Tail of the unknown-command error, shared by unknown() and the empty-name check in
// MatchesEveryCommandNameExactly. The text is compared whole, so a command added, renamed or moved
// in the decoder's list must change here in the same place.
constexpr const char* kCommandList =
    "expected one of `RoomInfo`, `ConnectionRefused`, `Connected`, `ReceivedItems`, "
    "`LocationInfo`, `RoomUpdate`, `Print`, `PrintJSON`, `DataPackage`, `Bounced`, "
    "`InvalidPacket`, `Retrieved`, `SetReply`";

std::string unknown(const std::string& name, const std::string& position) {
  return "unknown variant `" + name + "`, " + kCommandList + " at " + position;
}

std::vector<ServerCommand> commands_of(const std::vector<ServerMessage>& messages) {
  std::vector<ServerCommand> commands;
  for (const auto& message : messages) commands.push_back(command_of(message));
  return commands;
}

TEST(DecodeServerFrame, EmptyFramesGiveNoMessages) {
  for (const char* frame : {"[]", " [ ] \r\n", "\t[\n]"}) {
    SCOPED_TRACE(frame);
    const auto decoded = decode_server_frame(frame);
    ASSERT_TRUE(decoded.ok()) << decoded.error().to_string();
    EXPECT_TRUE(decoded->empty());
  }
}

// Every frame and envelope error, with its exact text and the byte its position names.
TEST(DecodeServerFrame, FrameAndEnvelopeErrors) {
  struct Case {
    std::string name;
    std::string frame;
    std::string error;
  };
  // Columns count bytes from 1 and depend on how far the decoder had got. `{}` fails at column 0,
  // before its brace is consumed, but `5` at column 1, after the number is read. An unknown
  // command fails at the closing quote of its name, byte 14 for `Pint`, with the rest of the
  // packet unread. A record error comes later: in `[{"cmd":"Print"}]` the packet ends at byte 16,
  // and its missing `text` is placed at 17, the closing bracket.
  const std::vector<Case> cases = {
      {"empty text", "", "EOF while parsing a value at line 1 column 0"},
      {"only whitespace", " \n ", "EOF while parsing a value at line 2 column 1"},
      {"an object", "{}", "invalid type: map, expected a sequence at line 1 column 0"},
      {"an object after whitespace", "  {}",
       "invalid type: map, expected a sequence at line 1 column 2"},
      {"a number", "5", "invalid type: integer `5`, expected a sequence at line 1 column 1"},
      {"a string", R"("ab")",
       R"(invalid type: string "ab", expected a sequence at line 1 column 4)"},
      {"null", "null", "invalid type: null, expected a sequence at line 1 column 4"},
      {"a misspelt literal", "nul!", "expected ident at line 1 column 4"},
      {"no value", "x", "expected value at line 1 column 1"},
      {"trailing characters", "[]x", "trailing characters at line 1 column 3"},
      {"unfinished array", "[", "EOF while parsing a list at line 1 column 1"},
      {"trailing comma", R"([["Print","a"],])", "trailing comma at line 1 column 16"},
      {"missing comma", R"([["Print","a"] ["Print","b"]])",
       "expected `,` or `]` at line 1 column 16"},
      {"empty object packet", "[{}]", "missing field `cmd` at line 1 column 3"},
      {"empty array packet", "[[]]", "missing field `cmd` at line 1 column 3"},
      {"packet without cmd", R"([{"text":"hi"}])", "missing field `cmd` at line 1 column 14"},
      {"unknown command", R"([{"cmd":"Pint"}])", unknown("Pint", "line 1 column 14")},
      {"wrong case", R"([{"cmd":"print"}])", unknown("print", "line 1 column 15")},
      {"a client command", R"([{"cmd":"Sync"}])", unknown("Sync", "line 1 column 14")},
      {"unknown command, array form", R"([["Nope",1]])", unknown("Nope", "line 1 column 8")},
      {"unknown command, rest unread", R"([{"cmd":"Nope","x":})",
       unknown("Nope", "line 1 column 14")},
      {"cmd a number", R"([{"cmd":5}])",
       "invalid type: integer `5`, expected variant identifier at line 1 column 9"},
      {"cmd an index", R"([{"cmd":3}])",
       "invalid type: integer `3`, expected variant identifier at line 1 column 9"},
      {"cmd null", R"([{"text":"a","cmd":null}])",
       "invalid type: null, expected variant identifier at line 1 column 23"},
      {"cmd an array", R"([{"cmd":["Print"]}])",
       "invalid type: sequence, expected variant identifier at line 1 column 8"},
      {"array form command a number", "[[6]]",
       "invalid type: integer `6`, expected variant identifier at line 1 column 3"},
      {"cmd twice", R"([{"cmd":"Print","cmd":"Print","text":"a"}])",
       "duplicate field `cmd` at line 1 column 21"},
      {"packet a number", "[5]",
       "invalid type: integer `5`, expected internally tagged enum ServerMessage at line 1 column "
       "2"},
      {"packet a number on line 2", "[\n5]",
       "invalid type: integer `5`, expected internally tagged enum ServerMessage at line 2 column "
       "1"},
      {"packet a string", R"(["Print"])",
       "invalid type: string \"Print\", expected internally tagged enum ServerMessage at line 1 "
       "column 8"},
      {"packet a misspelt literal", "[tru]", "expected ident at line 1 column 5"},
      {"packet no value", "[}]", "expected value at line 1 column 2"},
      {"bad member value", R"([{"cmd":"Print","text":"a\q"}])",
       "invalid escape at line 1 column 27"},
      {"record error at the closing bracket", R"([{"cmd":"Print"}])",
       "missing field `text` at line 1 column 17"},
      {"record error before whitespace and the closing bracket", "[{\"cmd\":\"Print\"} \n ]",
       "missing field `text` at line 2 column 2"},
      {"record error at the comma after the packet",
       R"([{"cmd":"Print"},{"cmd":"Print","text":"a"}])",
       "missing field `text` at line 1 column 17"},
      {"record error at the whitespace after the comma",
       R"([{"cmd":"Print"},  {"cmd":"Print","text":"a"}])",
       "missing field `text` at line 1 column 19"},
      {"a good packet then a bad one", R"([{"cmd":"Print","text":"a"},{"cmd":"Print"}])",
       "missing field `text` at line 1 column 44"},
      {"a good packet then trailing characters", R"([{"cmd":"Print","text":"a"}]])",
       "trailing characters at line 1 column 29"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + ": " + c.frame);
    const auto decoded = decode_server_frame(c.frame);
    // Must stop the case here, as error() is read next. The message count is evaluated only on
    // failure, when decoded does hold messages.
    ASSERT_FALSE(decoded.ok()) << decoded->size() << " messages";
    EXPECT_EQ(decoded.error().to_string(), c.error);
  }
}

TEST(DecodeServerFrame, CmdAnywhereAndArrayForm) {
  for (const char* frame : {R"([{"cmd":"Print","text":"hi"}])", R"([{"text":"hi","cmd":"Print"}])",
                            R"([{"a":[{"cmd":1}],"cmd":"Print","b":null,"text":"hi"}])",
                            R"([{"\u0063md":"Print","text":"hi"}])", R"([["Print","hi"]])",
                            R"([ [ "Print" , "hi" ] ])"}) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(testing::decode_single<PlainPrint>(frame).text, "hi");
  }
  // A key differing in case is an ordinary member, so "cmd" is missing.
  EXPECT_EQ(decode_server_frame(R"([{"Cmd":"Print","text":"hi"}])").error().message,
            "missing field `cmd`");
  // Members other than "cmd" reach the record reader with their duplicates.
  EXPECT_EQ(decode_server_frame(R"([{"text":"a","cmd":"Print","text":"b"}])").error().message,
            "duplicate field `text`");
}

TEST(DecodeServerFrame, PacketsOfEveryKindInFrameOrder) {
  // Object and array forms are mixed, and some packets carry little: `RoomUpdate` and `Bounced`
  // have no member besides `cmd`, and `SetReply` leaves out `original_value` and `slot`. Making
  // such a member required breaks this test.
  const std::string frame =
      R"([{"cmd":"RoomInfo","version":[0,6,6,"Version"],"generator_version":[0,6,6,"Version"],)"
      R"("tags":[],"password":false,"permissions":[0,0,0],"hint_cost":0,)"
      R"("location_check_points":0,"games":[],"datapackage_checksums":{},"seed_name":"",)"
      R"("time":0},)"
      R"(["ConnectionRefused"],)"
      R"(["Connected",0,1,[],[],[],null,{},0],)"
      R"(["ReceivedItems",0,[]],)"
      R"(["LocationInfo",[]],)"
      R"({"cmd":"RoomUpdate"},)"
      R"(["Print",""],)"
      R"({"cmd":"PrintJSON","data":[]},)"
      R"({"cmd":"DataPackage","data":{"games":{}}},)"
      R"({"cmd":"Bounced"},)"
      R"({"cmd":"InvalidPacket","text":""},)"
      R"({"cmd":"Retrieved","keys":{}},)"
      R"({"cmd":"SetReply","key":"","value":null}])";
  const auto decoded = decode_server_frame(frame);
  ASSERT_TRUE(decoded.ok()) << decoded.error().to_string();
  EXPECT_EQ(commands_of(*decoded),
            (std::vector<ServerCommand>{
                ServerCommand::RoomInfo, ServerCommand::ConnectionRefused, ServerCommand::Connected,
                ServerCommand::ReceivedItems, ServerCommand::LocationInfo,
                ServerCommand::RoomUpdate, ServerCommand::Print, ServerCommand::PrintJSON,
                ServerCommand::DataPackage, ServerCommand::Bounced, ServerCommand::InvalidPacket,
                ServerCommand::Retrieved, ServerCommand::SetReply}));

  // Without its last packet's closing bracket the whole frame fails and nothing is returned.
  const auto cut = decode_server_frame(frame.substr(0, frame.size() - 2));
  // The cut removes the final `}]`, so the text stops after `null` with the `SetReply` object
  // still open. That is why the error speaks of an object and not of a list, though the frame's
  // array is unfinished too.
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().message, "EOF while parsing an object");
}

TEST(DecodeServerFrame, MatchesEveryCommandNameExactly) {
  // Ties the name table to the enum: the name at position i must match the command whose value is
  // i, so reordering one without the other fails. The two refusals rule out matching by prefix:
  // for `Print`, neither `Print ` nor `Prin` may pass.
  for (std::size_t index = 0; index < kServerCommandCount; ++index) {
    const std::string name(kServerCommandNames[index]);
    SCOPED_TRACE(name);
    const auto matched = match_server_command(name);
    ASSERT_TRUE(matched.ok());
    EXPECT_EQ(static_cast<std::size_t>(*matched), index);
    EXPECT_FALSE(match_server_command(name + " ").ok());
    EXPECT_FALSE(match_server_command(name.substr(0, name.size() - 1)).ok());
  }
  EXPECT_EQ(match_server_command("").error().message,
            std::string("unknown variant ``, ") + kCommandList);
}

TEST(DecodeServerFrame, NestingBudget) {
  // The frame's array is level 1 and the packet level 2; a member value may open levels 3 to 127,
  // whether the record skips it or reads it into a JSON value.
  for (const std::string packet_start :
       {R"([{"cmd":"Print","text":"a","deep":)", R"([{"cmd":"SetReply","key":"k","value":)"}) {
    SCOPED_TRACE(packet_start);
    // Nests the given number of arrays as the member's value, then closes packet and frame. With
    // 125 arrays the total depth is 2 + 125 = 127, the deepest allowed; with 126 it is 128.
    auto frame_with_depth = [&](int arrays) {
      return packet_start + std::string(arrays, '[') + std::string(arrays, ']') + "}]";
    };
    const auto deepest = decode_server_frame(frame_with_depth(125));
    ASSERT_TRUE(deepest.ok()) << deepest.error().to_string();
    EXPECT_EQ(deepest->size(), 1u);

    const std::string too_deep = frame_with_depth(126);
    const auto refused = decode_server_frame(too_deep);
    ASSERT_FALSE(refused.ok());
    // Names the 126th opening bracket of the member, the 128th open container.
    const std::size_t column = too_deep.find('[', 2) + 126;
    // The search starts at index 2 to pass the frame's own bracket. It returns the zero-based
    // index of the member's first bracket, so adding 126 gives the one-based column of the 126th.
    // For the `Print` start, 34 characters long, that is column 34 + 126 = 160.
    EXPECT_EQ(refused.error().to_string(),
              "recursion limit exceeded at line 1 column " + std::to_string(column));
  }
}

}  // namespace
}  // namespace tide_link
