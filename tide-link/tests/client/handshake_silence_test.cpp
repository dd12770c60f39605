// The handshake's limit counts silence, not time: a server that trickles a large data package
// for longer than the limit is waited for, one that falls silent part-way is given up. The
// handle's clock is driven by the test; the network waits are bounded.
#include <gtest/gtest.h>

#include <string>

#include "client_polling.h"
#include "clocked_room.h"

namespace tide_link {
namespace {

using archipelago_test_server::TestServer;
using namespace std::chrono_literals;
using test::poll_until;

constexpr std::size_t kPieces = 32;
constexpr auto kPieceGap = 2s;  // 32 pieces: 64 s in all, each gap far below the limit

// The room's package for "Zolvin 2" padded with filler items to about 2 MB, as one text frame
// cut into kPieces pieces.
std::vector<std::string> data_package_pieces() {
  std::string items = R"("Sword":77,"Shield":78)";
  for (int id = 100000; items.size() < 2'000'000; ++id) {
    items += ",\"Filler item " + std::to_string(id) + "\":" + std::to_string(id);
  }
  const std::string packet = R"([{"cmd":"DataPackage","data":{"games":{"Zolvin 2":{)"
                             R"("item_name_to_id":{)" +
                             items +
                             R"(},"location_name_to_id":{"Cave":5,"Tower":6},)"
                             R"("checksum":"zolvin-1"}}}}])";
  return test::cut_into_pieces(TestServer::encode_frame(0x1, packet), kPieces);
}

// The room leaves GetDataPackage unanswered: the test sends the package itself, piece by piece.
archipelago_scripted_room::RoomScript room_without_package_answer() {
  auto script = archipelago_scripted_room::one_player_room();
  script.misbehaviour.ignore = {"GetDataPackage"};
  return script;
}

class HandshakeSilenceTest : public test::ClockedRoom {
 protected:
  HandshakeSilenceTest() : ClockedRoom(room_without_package_answer()) {}

  // A handle on the fake clock whose GetDataPackage the room has received.
  ArchipelagoClient connect_until_package_asked() {
    ArchipelagoClient client = connect_on_clock();
    std::vector<ClientEvent> events;
    EXPECT_TRUE(poll_until(client, events, [&] {
      const auto commands = room_->received_commands();
      return !commands.empty() && commands.back() == "GetDataPackage";
    }));
    EXPECT_TRUE(client.connecting());
    return client;
  }

  // Sends `piece` and polls until the client has read all of it, then lets kPieceGap pass.
  void trickle(ArchipelagoClient& client, const std::string& piece) {
    std::vector<ClientEvent> events;
    ASSERT_TRUE(test::send_and_poll_until_read(server_, client, events, piece));
    ASSERT_TRUE(events.empty());
    now_ += kPieceGap;
  }
};

TEST_F(HandshakeSilenceTest, ADataPackageTrickledForLongerThanTheLimitConnects) {
  ArchipelagoClient client = connect_until_package_asked();
  for (const std::string& piece : data_package_pieces()) trickle(client, piece);
  ASSERT_GT(kPieces * kPieceGap, kHandshakeSilenceLimit);
  std::vector<ClientEvent> events;
  ASSERT_TRUE(poll_until(client, events, [&] { return !client.connecting(); }));
  ASSERT_TRUE(client.connected()) << test::error_text(client);
  EXPECT_TRUE(std::holds_alternative<ClientEvent::Connected>(events.front().value));
  EXPECT_EQ(room_->received_commands().back(), "Connect");
}

TEST_F(HandshakeSilenceTest, ASilenceMidPackageFailsAfterTheLimit) {
  ArchipelagoClient client = connect_until_package_asked();
  const std::vector<std::string> pieces = data_package_pieces();
  for (std::size_t i = 0; i < pieces.size() / 2; ++i) trickle(client, pieces[i]);
  now_ -= kPieceGap;  // back to when the last piece arrived

  now_ += kHandshakeSilenceLimit - 1s;
  EXPECT_TRUE(client.poll_events().empty());
  ASSERT_TRUE(client.connecting());
  now_ += 1s;
  const std::vector<ClientEvent> events = client.poll_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(test::is_elsewhere_error(events[0]));
  ASSERT_TRUE(client.disconnected());
  EXPECT_EQ(test::error_text(client),
            "Archipelago handshake stalled: nothing received for 30 seconds");
}

}  // namespace
}  // namespace tide_link
