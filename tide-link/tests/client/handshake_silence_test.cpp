// The handshake's limits. After the WebSocket opening the limit counts silence, not time, and
// only bytes of data messages break it: a server that trickles a large data package for longer
// than the limit is waited for, one that falls silent part-way or only sends pings is given up.
// The opening has a limit of its own that nothing trickled in extends. The handle's clock is
// driven by the test; the network waits are bounded.
#include <gtest/gtest.h>

#include <string>

#include "client_polling.h"
#include "clocked_room.h"

namespace tide_link {
namespace {

using archipelago_test_server::ReceivedFrame;
using archipelago_test_server::TestServer;
using archipelago_test_server::TestServerOptions;
using namespace std::chrono_literals;
using test::poll_until;

using TimePoint = std::chrono::steady_clock::time_point;
constexpr TimePoint kStart{};  // where the fake clocks start
constexpr const char* kStalled = "Archipelago handshake stalled: nothing received for 30 seconds";

// Polls a second before `at` (the handshake goes on) and at `at` (it ends with one error event
// and `text`), with `now` the handle's clock.
void expect_fails_at(ArchipelagoClient& client, TimePoint& now, TimePoint at,
                     const std::string& text) {
  now = at - 1s;
  EXPECT_TRUE(client.poll_events().empty());
  ASSERT_TRUE(client.connecting());
  now = at;
  const std::vector<ClientEvent> events = client.poll_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(test::is_elsewhere_error(events[0]));
  ASSERT_TRUE(client.disconnected());
  EXPECT_EQ(test::error_text(client), text);
}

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
  const auto last_piece = now_ - kPieceGap;
  expect_fails_at(client, now_, last_piece + kHandshakeSilenceLimit, kStalled);
}

// Pings are answered, but they are no progress: the handshake stalls as if nothing came.
TEST_F(HandshakeSilenceTest, PingsAloneDoNotKeepAHandshakeGoing) {
  ArchipelagoClient client = connect_until_package_asked();
  constexpr auto kPingGap = 5s;
  const std::string ping = TestServer::encode_frame(0x9, "keep-alive");
  std::size_t pings = 0;
  for (; pings * kPingGap < kHandshakeSilenceLimit; ++pings) {
    std::vector<ClientEvent> events;
    ASSERT_TRUE(test::send_and_poll_until_read(server_, client, events, ping));
    ASSERT_TRUE(events.empty());
    ASSERT_TRUE(client.connecting());
    now_ += kPingGap;
  }
  EXPECT_TRUE(server_.wait_until(
      [&] { return test::frames_of_kind(server_, ReceivedFrame::Kind::Pong) == pings; }));

  // RoomInfo, the last data, came at the start.
  expect_fails_at(client, now_, kStart + kHandshakeSilenceLimit, kStalled);
}

// A TLS handshake or an HTTP upgrade reply that comes a byte at a time keeps bytes arriving,
// yet the opening fails once its limit has passed since the handshake began.
TEST(HandshakeOpening, ATrickledOpeningFailsAtItsLimit) {
  struct Case {
    const char* name;
    const char* scheme;
    std::string answer;  // sent a byte at a time; never complete
  };
  const Case cases[] = {
      // A TLS record header announcing a 256-byte ServerHello, then its first bytes.
      {"TLS handshake", "wss", std::string("\x16\x03\x03\x01\x00\x02\x00\x00", 8)},
      {"HTTP upgrade reply", "ws", "HTTP/1.1 101 Switching Protocols\r\n"},
  };
  constexpr auto kByteGap = 5s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServerOptions hanging;
    hanging.hang_after_accept = true;
    TestServer server(hanging);
    test_support::TempDir cache;
    ConnectOptions options;
    options.cache_dir = cache.path();
    auto now = kStart;
    ArchipelagoClient client = connect_client(server.url(c.scheme), "Player1", "Zolvin 2", options,
                                              [&now] { return now; });
    std::vector<ClientEvent> events;
    ASSERT_TRUE(poll_until(client, events, [&] { return server.accept_count() == 1; }));

    // A byte every kByteGap from the start, and a last one a second before the limit.
    std::size_t sent = 0;
    const auto trickled = [&] {
      const std::uint64_t expected = client.bytes_received() + 1;
      server.send_raw_to_hung_connection(c.answer.substr(sent++, 1));
      return poll_until(client, events, [&] { return client.bytes_received() >= expected; }) &&
             events.empty() && client.connecting();
    };
    for (; now < kStart + kOpeningLimit; now += kByteGap) {
      ASSERT_TRUE(trickled()) << test::error_text(client);
    }
    now = kStart + kOpeningLimit - 1s;
    ASSERT_TRUE(trickled()) << test::error_text(client);
    ASSERT_LE(sent, c.answer.size());

    expect_fails_at(
        client, now, kStart + kOpeningLimit,
        "Archipelago handshake stalled: WebSocket opening did not finish in 30 seconds");
  }
}

}  // namespace
}  // namespace tide_link
