// A connected handle on a quiet link: a keep-alive ping after the quiet time, a pong or any
// frame as a sign of life, and a link given up as lost when its ping goes unanswered. The
// handle's clock is driven by the test; the network waits are bounded.
#include <gtest/gtest.h>

#include "client_polling.h"
#include "clocked_room.h"

namespace tide_link {
namespace {

using archipelago_test_server::ReceivedFrame;
using archipelago_test_server::TestServer;
using test::poll_until;

// Everything the room says after Connect comes in one frame, so the link is quiet after it.
archipelago_scripted_room::RoomScript quiet_after_connect() {
  auto script = archipelago_scripted_room::one_player_room();
  script.connected_and_items_in_one_frame = true;
  return script;
}

class KeepAliveTest : public test::ClockedRoom {
 protected:
  KeepAliveTest() : ClockedRoom(quiet_after_connect()) {}

  // A handle on the fake clock, connected.
  ArchipelagoClient connect() {
    ArchipelagoClient client = connect_on_clock();
    std::vector<ClientEvent> events;
    EXPECT_TRUE(poll_until(client, events, [&] { return !client.connecting(); }));
    EXPECT_TRUE(client.connected()) << test::error_text(client);
    return client;
  }

  std::size_t frames_of_kind(ReceivedFrame::Kind kind) const {
    return test::frames_of_kind(server_, kind);
  }

  // Polls until the link has received more than `count` frames.
  static bool poll_until_heard(ArchipelagoClient& client, std::uint64_t count) {
    std::vector<ClientEvent> events;
    return poll_until(client, events, [&] {
      return client.session() && client.session()->socket.link().frames_received() > count;
    });
  }
};

TEST_F(KeepAliveTest, AQuietLinkIsPingedAndThePongKeepsItOpen) {
  ArchipelagoClient client = connect();
  const std::uint64_t heard = client.session()->socket.link().frames_received();

  now_ += kKeepAlivePingAfter - std::chrono::seconds(1);
  EXPECT_TRUE(client.poll_events().empty());
  now_ += std::chrono::seconds(1);
  EXPECT_TRUE(client.poll_events().empty());
  ASSERT_TRUE(server_.wait_until([&] { return frames_of_kind(ReceivedFrame::Kind::Ping) == 1; }));
  ASSERT_TRUE(poll_until_heard(client, heard));

  // The pong started the quiet time anew: a further spell gives a second ping, not a loss.
  now_ += kLostAfterPing;
  EXPECT_TRUE(client.poll_events().empty());
  EXPECT_TRUE(client.connected());
  EXPECT_TRUE(server_.wait_until([&] { return frames_of_kind(ReceivedFrame::Kind::Ping) == 2; }));
}

TEST_F(KeepAliveTest, AServerPingIsAnsweredAndCountsAsLife) {
  ArchipelagoClient client = connect();
  const std::uint64_t heard = client.session()->socket.link().frames_received();
  now_ += std::chrono::seconds(15);
  server_.send_ping("keep-alive");
  ASSERT_TRUE(poll_until_heard(client, heard));
  ASSERT_TRUE(server_.wait_until([&] { return frames_of_kind(ReceivedFrame::Kind::Pong) == 1; }));

  // 15 s after the server's ping the link has been quiet for less than the ping time: no ping
  // goes out before the marker that follows the poll.
  now_ += std::chrono::seconds(15);
  EXPECT_TRUE(client.poll_events().empty());
  ASSERT_TRUE(client.session()->socket.send_message(ClientMessage{ClientMessage::Say{"marker"}}));
  ASSERT_TRUE(poll_until_heard(client, heard + 1));  // the room echoes the Say
  EXPECT_EQ(frames_of_kind(ReceivedFrame::Kind::Ping), 0u);
}

// Once connected, the server's pings alone keep the link: no ping of ours and no loss, for
// longer than the ping and loss times together (unlike a handshake, where only data counts).
TEST_F(KeepAliveTest, TheServersPingsAloneKeepAConnectedLink) {
  ArchipelagoClient client = connect();
  constexpr auto kPingGap = std::chrono::seconds(15);
  const std::string ping = TestServer::encode_frame(0x9, "keep-alive");
  std::size_t pings = 0;
  for (; pings * kPingGap <= kKeepAlivePingAfter + kLostAfterPing; ++pings) {
    now_ += kPingGap;
    std::vector<ClientEvent> events;
    ASSERT_TRUE(test::send_and_poll_until_read(server_, client, events, ping));
    ASSERT_TRUE(events.empty());
    ASSERT_TRUE(client.connected());
  }
  EXPECT_TRUE(
      server_.wait_until([&] { return frames_of_kind(ReceivedFrame::Kind::Pong) == pings; }));
  EXPECT_EQ(frames_of_kind(ReceivedFrame::Kind::Ping), 0u);
}

TEST_F(KeepAliveTest, AnUnansweredPingLosesTheLink) {
  ArchipelagoClient client = connect();
  ASSERT_TRUE(server_.pause());  // a dead network path: nothing comes back, not even a pong

  // An owner that polls late first pings; the loss comes only once the ping has had its time.
  now_ += kKeepAlivePingAfter + kLostAfterPing;
  EXPECT_TRUE(client.poll_events().empty());
  now_ += kLostAfterPing - std::chrono::seconds(1);
  EXPECT_TRUE(client.poll_events().empty());
  ASSERT_TRUE(client.connected());

  now_ += std::chrono::seconds(1);
  const std::vector<ClientEvent> events = client.poll_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(test::is_elsewhere_error(events[0]));
  ASSERT_TRUE(client.disconnected());
  EXPECT_EQ(test::error_text(client), "IO error: The socket was closed due to a timeout");
  EXPECT_TRUE(client.poll_events().empty());
  server_.resume();
}

// A message that takes longer to arrive than the ping and loss times together keeps the link
// open while its pieces come in: the bytes are the sign of life, not the finished frame.
TEST_F(KeepAliveTest, AMessageStillArrivingKeepsTheLinkOpen) {
  ArchipelagoClient client = connect();
  const std::string text = "[{\"cmd\":\"Print\",\"text\":\"" + std::string(400'000, 'x') + "\"}]";
  const auto pieces = test::cut_into_pieces(TestServer::encode_frame(0x1, text), 4);
  const auto gap = kKeepAlivePingAfter - std::chrono::seconds(5);
  ASSERT_GT(pieces.size() * gap, kKeepAlivePingAfter + kLostAfterPing);
  std::vector<ClientEvent> events;
  for (const std::string& piece : pieces) {
    ASSERT_TRUE(test::send_and_poll_until_read(server_, client, events, piece));
    ASSERT_TRUE(client.connected());
    now_ += gap;
  }
  ASSERT_TRUE(poll_until(client, events, [&] { return !events.empty(); }));
  EXPECT_TRUE(std::holds_alternative<ClientEvent::Print>(events[0].value));
  EXPECT_TRUE(client.connected());
  EXPECT_EQ(frames_of_kind(ReceivedFrame::Kind::Ping), 0u);
}

}  // namespace
}  // namespace tide_link
