// Frames whose packets are read in place, straight from the text into their records: the records
// and every error, with its position, are those of the buffered reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_test_support.h"
#include "protocol/frame_decoding.h"
#include "tide_link/protocol/server_message.h"

namespace tide_link {
namespace {

void expect_same_as_buffered(const std::string& frame) {
  SCOPED_TRACE(frame);
  const auto decoded = decode_server_frame(frame);
  const auto buffered = decode_server_frame_buffered(frame);
  ASSERT_EQ(decoded.ok(), buffered.ok());
  if (decoded.ok()) {
    EXPECT_TRUE(*decoded == *buffered);
  } else {
    EXPECT_EQ(decoded.error().to_string(), buffered.error().to_string());
  }
}

TEST(ServerFrameInPlace, GivesTheRecordsOfTheBufferedReading) {
  const std::vector<std::string> frames = {
      // Every packet with its command first, nested records in both forms, unknown members of
      // every kind skipped, optional members null, escapes in keys and strings.
      R"([{"cmd":"RoomInfo","version":{"major":0,"minor":6,"build":6,"class":"Version"},)"
      R"("generator_version":[0,6,5,"Version"],"tags":["AP","AP"],"password":false,)"
      R"("permissions":{"release":2,"collect":7,"remaining":0},"hint_cost":10,"extra":{"a":[1]},)"
      R"("location_check_points":1,"games":["Zolvin 2"],"datapackage_checksums":{"Zolvin 2":"c"},)"
      R"("seed_name":"S\u00e9","t\u0069me":1700000000.25},)"
      R"({"cmd":"Connected","team":0,"slot":1,"players":[[0,1,"A","A"],{"team":0,"slot":2,)"
      R"("alias":"B \"b\"","name":"B","class":"NetworkPlayer"}],"missing_locations":[3,-4],)"
      R"("checked_locations":[],"slot_data":{"b":[1,2.5,null],"a":{"x":true},"b":-1},)"
      R"("slot_info":{"1":{"name":"A","game":"Zolvin 2","type":1,"group_members":[]},)"
      R"("02":["B","Zolvin 2",2,[1]]},"hint_points":-3},)"
      R"({"cmd":"ReceivedItems","index":0,"items":[[4,5,6,0],{"flags":1,"class":"NetworkItem",)"
      R"("player":2,"location":-5,"item":9}]},)"
      R"({"cmd":"RoomUpdate","hint_points":3,"players":null,"checked_locations":[1]},)"
      R"({"cmd":"PrintJSON","type":"Chat","data":[{"text":"A: yo"}],"team":0,"slot":1,)"
      R"("message":"yo"},)"
      R"({"cmd":"PrintJSON","type":"Whatever","data":[{"type":"player_id","text":"1"}]},)"
      R"({"cmd":"DataPackage","data":{"games":{"Zolvin 2":{"item_name_to_id":{"Sword":1,)"
      R"("Sword":2},"location_name_to_id":{"Cave":2},"checksum":"abc"}}}},)"
      R"({"cmd":"Bounced","tags":["DeathLink"],"data":{"time":1,"source":"A"}},)"
      R"({"cmd":"Bounced","games":["G"],"data":[1,{"k":"v"}]},)"
      R"({"cmd":"SetReply","key":"k","value":{"z":1,"a":[]},"original_value":null,"slot":1}])",
      // Packets read in place beside packets collected first (command later, an escaped "cmd"
      // key, the array form), in one frame.
      R"([{"cmd":"Print","text":"a"},{"text":"b","cmd":"Print"},{"\u0063md":"Print","text":"c"},)"
      R"(["Print","d"], { "cmd" : "Print" , "text" : "e" } ,["ReceivedItems",1,[[1,2,3,4]]]])",
  };
  for (const auto& frame : frames) {
    const auto decoded = decode_server_frame(frame);
    ASSERT_TRUE(decoded.ok()) << decoded.error().to_string();
    expect_same_as_buffered(frame);
  }
}

// Failures that reading in place meets at another point than the buffered reading, or not at
// all on its own: the frame fails with the buffered reading's error and position.
TEST(ServerFrameInPlace, FailsWithTheErrorsOfTheBufferedReading) {
  struct Case {
    std::string name;
    std::string frame;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a second cmd after the record's members", R"([{"cmd":"Print","text":"a","cmd":"Print"}])",
       "duplicate field `cmd` at line 1 column 32"},
      {"a second cmd in a record that skips unknown members",
       R"([{"cmd":"RoomUpdate","cmd":"RoomUpdate"}])", "duplicate field `cmd` at line 1 column 26"},
      {"a second cmd in a body collected for rich text",
       R"([{"cmd":"PrintJSON","data":[],"cmd":"Print"}])",
       "duplicate field `cmd` at line 1 column 35"},
      {"an item array with more elements than fields",
       R"([{"cmd":"ReceivedItems","index":0,"items":[[1,2,3,4,5]]}])",
       "invalid length 5, expected 4 elements in sequence at line 1 column 57"},
      {"a packet array form with more elements than fields", R"([["Print","a","b"]])",
       "invalid length 2, expected 1 element in sequence at line 1 column 19"},
      {"a wrong-typed member is placed after the frame's closing step",
       R"([{"cmd":"Print","text":5} , {"cmd":"Print","text":"a"}])",
       "invalid type: integer `5`, expected a string at line 1 column 28"},
      {"a record error before a lexical error further on", R"([{"cmd":"Print","text":5,"x":[1,}])",
       "expected value at line 1 column 33"},
      {"a packet without cmd after packets read in place",
       R"([{"cmd":"Print","text":"a"},{"text":"b"}])", "missing field `cmd` at line 1 column 40"},
      {"trailing characters after packets read in place", R"([{"cmd":"Print","text":"a"}] x)",
       "trailing characters at line 1 column 30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + ": " + c.frame);
    const auto decoded = decode_server_frame(c.frame);
    ASSERT_FALSE(decoded.ok()) << decoded->size() << " messages";
    EXPECT_EQ(decoded.error().to_string(), c.error);
    expect_same_as_buffered(c.frame);
  }
}

}  // namespace
}  // namespace tide_link
