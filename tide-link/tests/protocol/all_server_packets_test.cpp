// The whole road of a frame: every server packet in one frame, and the errors of the packets
// whose records carry rich text, death notices and data packages, positioned in the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_test_support.h"
#include "tide_link/protocol/server_message.h"

namespace tide_link {
namespace {

using testing::decode_failure;

TEST(ServerFrame, DecodesEveryServerPacketInOneFrame) {
  // The packets stand in the order of the command enumeration, because the loop below compares
  // each index with the command's value. The adjacent raw strings join into one line without
  // breaks.
  const std::string frame =
      R"([{"cmd":"RoomInfo","version":{"major":0,"minor":6,"build":6,"class":"Version"},)"
      R"("generator_version":[0,6,6,"Version"],"tags":["AP"],"password":false,)"
      R"("permissions":{"release":2,"collect":7,"remaining":0},"hint_cost":10,)"
      R"("location_check_points":1,"games":["Zolvin 2"],"datapackage_checksums":{"Zolvin 2":"abc"},)"
      R"("seed_name":"S1","time":1700000000.25},)"
      R"({"cmd":"ConnectionRefused","errors":["InvalidSlot"]},)"
      R"({"cmd":"Connected","team":0,"slot":1,"players":[[0,1,"A","A"]],"missing_locations":[3],)"
      R"("checked_locations":[],"slot_data":{"goal":1},)"
      R"("slot_info":{"1":{"name":"A","game":"Zolvin 2","type":1,"group_members":[]}},"hint_points":0},)"
      R"({"cmd":"ReceivedItems","index":0,"items":[[4,5,6,0]]},)"
      R"({"cmd":"LocationInfo","locations":[]},)"
      R"({"cmd":"RoomUpdate","hint_points":3},)"
      R"({"cmd":"Print","text":"hi"},)"
      R"({"cmd":"PrintJSON","type":"Chat","data":[{"text":"A: yo"}],"team":0,"slot":1,"message":"yo"},)"
      R"({"cmd":"DataPackage","data":{"games":{"Zolvin 2":{"item_name_to_id":{"Sword":1},)"
      R"("location_name_to_id":{"Cave":2},"checksum":"abc"}}}},)"
      R"({"cmd":"Bounced","tags":["DeathLink"],"data":{"time":1,"source":"A"}},)"
      R"({"cmd":"InvalidPacket","text":"bad"},)"
      R"({"cmd":"Retrieved","keys":{"a":1}},)"
      R"({"cmd":"SetReply","key":"k","value":1,"original_value":0,"slot":1}])";
  auto decoded = decode_server_frame(frame);
  ASSERT_TRUE(decoded.ok()) << decoded.error().to_string();
  // The size is asserted before any indexing. It also ties the frame to the command count, so a
  // command added to the enumeration needs a packet here.
  ASSERT_EQ(decoded->size(), kServerCommandCount);
  for (std::size_t i = 0; i < kServerCommandCount; ++i) {
    EXPECT_EQ(static_cast<std::size_t>(command_of((*decoded)[i])), i) << kServerCommandNames[i];
  }

  // The fixed indexes 7, 8 and 9 are places in the frame above, and `std::get` throws if another
  // packet type stands there.
  const auto& print = std::get<NetworkPrint>((*decoded)[7]);
  EXPECT_EQ(print.kind, NetworkPrint::Kind(NetworkPrint::Chat{
                            {NetworkText{NetworkText::Text{"A: yo"}}}, 0, 1, "yo"}));
  const auto& package = std::get<DataPackage>((*decoded)[8]);
  EXPECT_EQ(package.data.games.at(intern("Zolvin 2")).location_name_to_id.at(intern("Cave")), 2);
  // The notice has no `cause`, which is optional; the tag together with `time` and `source` is
  // enough.
  EXPECT_TRUE(std::get<Bounce>((*decoded)[9]).is_death_notice());
}

TEST(ServerFrame, PositionsTheErrorsOfPrintsBouncesAndDataPackages) {
  struct Case {
    std::string frame;
    std::string error;
  };
  const std::vector<Case> cases = {
      {R"([{"cmd":"PrintJSON","data":5}])",
       "data did not match any variant of untagged enum NetworkPrint at line 1 column 30"},
      // A later packet follows: the position names the whitespace after the comma.
      {R"([["PrintJSON","Tutorial",[],1], {"cmd":"Print","text":""}])",
       "data did not match any variant of untagged enum NetworkPrint at line 1 column 32"},
      {R"([{"cmd":"Bounced","tags":["DeathLink"]}])",
       "invalid type: null, expected struct DeathLink at line 1 column 40"},
      {R"([{"cmd":"DataPackage","data":{"games":{"G":[{},{},"c",1]}}}])",
       "invalid length 4, expected 3 elements in sequence at line 1 column 60"},
      {"[{\"cmd\":\"DataPackage\"}\n]", "missing field `data` at line 2 column 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    auto decoded = decode_server_frame(c.frame);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().to_string(), c.error);
  }
}

}  // namespace
}  // namespace tide_link
