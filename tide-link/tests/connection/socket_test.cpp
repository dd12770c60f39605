/*
 * Checks how a Socket turns WebSocket text frames into decoded entries, and client messages into
 * frames, against a local test server. The fixture opens the socket on the driver's io_context,
 * and the client side advances only while a test runs that context, usually through pump_for.
 * Decoded messages and errors share one incoming queue, so tests read both by index in arrival
 * order. The last test takes its entries from a coroutine instead of the queue.
 */
#include "tide_link/connection/socket.h"

#include <gtest/gtest.h>

#include "../log_capture.h"
#include "archipelago_test_server/test_server.h"
#include "link_driver.h"

namespace tide_link {
namespace {

using archipelago_test_server::TestServer;
using testing::LinkDriver;
using testing::LogCapture;

class SocketTest : public ::testing::Test {
 protected:
  // Aborts on failure because there is no Socket to return, and gtest's ASSERT macros cannot be
  // used in a function that returns a value.
  Socket open() {
    auto result = driver.complete(open_socket(server.url("ws"), nullptr));
    if (!result || !*result) {
      ADD_FAILURE() << (result ? to_string(result->error()) : "open did not finish");
      std::abort();
    }
    return std::move(**result);
  }

  // The count is a minimum, since one frame may add several entries at once. A failed ASSERT here
  // leaves only this helper, not the calling test.
  void pump_for(Socket& socket, std::size_t count) {
    ASSERT_TRUE(driver.run_until([&] {
      socket.pump_incoming();
      return socket.incoming().size() >= count;
    })) << "have "
        << socket.incoming().size() << " of " << count;
  }

  // Declared before the driver, so it is destroyed after the client's io_context.
  TestServer server;
  LinkDriver driver;
};

TEST_F(SocketTest, AFrameOfThreePacketsGivesThreeEntriesInOrder) {
  Socket socket = open();
  server.send_text(
      R"([{"cmd":"Print","text":"one"},{"cmd":"InvalidPacket","type":"cmd","text":"two"},)"
      R"({"cmd":"Print","text":"three"}])");
  pump_for(socket, 3);
  // pump_for accepts more than three entries; this also rules out extras.
  ASSERT_EQ(socket.incoming().size(), 3u);
  EXPECT_EQ(std::get<ServerMessage>(socket.incoming()[0]), ServerMessage(PlainPrint{"one"}));
  EXPECT_EQ(std::get<ServerMessage>(socket.incoming()[1]), ServerMessage(InvalidPacket{"two"}));
  EXPECT_EQ(std::get<ServerMessage>(socket.incoming()[2]), ServerMessage(PlainPrint{"three"}));
}

// The first frame is a bare object where an array is required. It becomes one error entry that
// quotes the frame, and ends_connection is false for it, so the second frame must still decode as
// entry 1.
TEST_F(SocketTest, AFrameThatDoesNotDecodeIsADeserializeEntryAndTheConnectionGoesOn) {
  Socket socket = open();
  LogCapture capture;
  server.send_text(R"({"cmd":"Print","text":"not in an array"})");
  server.send_text(R"([{"cmd":"Print","text":"next"}])");
  pump_for(socket, 2);
  const auto& error = std::get<ClientError>(socket.incoming()[0]);
  EXPECT_EQ(to_string(error),
            "Archipelago server violated the expected protocol: failed to deserialize server "
            "message: invalid type: map, expected a sequence at line 1 column 0\n"
            R"({"cmd":"Print","text":"not in an array"})");
  EXPECT_FALSE(ends_connection(error));
  EXPECT_EQ(std::get<ServerMessage>(socket.incoming()[1]), ServerMessage(PlainPrint{"next"}));
  EXPECT_EQ(capture.count(R"(--> [{"cmd":"Print","text":"next"}])"), 1u);
}

TEST_F(SocketTest, SendsEachPacketAsAOneElementArray) {
  Socket socket = open();
  LogCapture capture;
  ASSERT_TRUE(socket.send_message(ClientMessage{ClientMessage::Sync{}}));
  ASSERT_TRUE(socket.send_message(ClientMessage{ClientMessage::Say{"hello"}}));
  // The sends reach the server only as the io_context runs. Two sends must give two texts, not one
  // array of two packets.
  ASSERT_TRUE(driver.run_until([&] { return server.received_texts().size() == 2; }));
  const auto texts = server.received_texts();
  EXPECT_EQ(texts[0], R"([{"cmd":"Sync"}])");
  EXPECT_EQ(texts[1], R"([{"cmd":"Say","text":"hello"}])");
  EXPECT_EQ(capture.count(R"(<-- [{"cmd":"Sync"}])"), 1u);
}

TEST_F(SocketTest, TheConnectPasswordReachesTheServerButNeverTheLog) {
  Socket socket = open();
  LogCapture capture;
  ClientMessage::Connect connect;
  connect.password = "hunter2";
  connect.name = intern("Player1");
  connect.version = NetworkVersion{0, 6, 6, "Version"};
  connect.items_handling = 7;
  connect.slot_data = true;
  ASSERT_TRUE(socket.send_message(ClientMessage{connect}));
  ASSERT_TRUE(driver.run_until([&] { return server.received_texts().size() == 1; }));
  EXPECT_NE(server.received_texts()[0].find(R"("password":"hunter2")"), std::string::npos);
  for (const auto& record : capture.records()) {
    EXPECT_EQ(record.message.find("hunter2"), std::string::npos) << record.message;
  }
  // Finding the masked log line proves that the message was logged at all; without it, the loop
  // above would also pass on an empty log.
  const auto* sent = capture.find_containing("<-- [{\"cmd\":\"Connect\"");
  ASSERT_NE(sent, nullptr);
  EXPECT_NE(sent->message.find(R"("password":"********")"), std::string::npos) << sent->message;
}

// Three receives meet one message and one close: the message, then the close as an error, then a
// different error for using a connection that has already ended.
TEST_F(SocketTest, ReceiveNextMessageWaitsThenEndsWithTheConnectionsError) {
  Socket socket = open();
  std::vector<SocketEntry> received;
  boost::asio::co_spawn(
      driver.io,
      [&]() -> boost::asio::awaitable<void> {
        for (int i = 0; i < 3; ++i) received.push_back(co_await socket.receive_next_message());
      },
      boost::asio::detached);
  // Runs the coroutine up to its first wait without blocking.
  driver.io.poll();
  EXPECT_TRUE(received.empty());  // nothing sent yet: the task waits
  server.send_text(R"([{"cmd":"Print","text":"one"}])");
  server.send_close(1000, "bye");
  ASSERT_TRUE(driver.run_until([&] { return received.size() == 3; }));
  EXPECT_EQ(std::get<ServerMessage>(received[0]), ServerMessage(PlainPrint{"one"}));
  EXPECT_EQ(to_string(std::get<ClientError>(received[1])), "Connection closed normally");
  EXPECT_EQ(to_string(std::get<ClientError>(received[2])), "Trying to work with closed connection");
}

}  // namespace
}  // namespace tide_link
