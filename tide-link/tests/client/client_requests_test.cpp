// Location checks with their bookkeeping, and read barriers with their reply slots.
#include "tide_link/client/client_requests.h"

#include <gtest/gtest.h>

#include "live_session.h"
#include "tide_link/client/packet_dispatch.h"

namespace tide_link {
namespace {

class RequestsTest : public test::LiveSession {};

TEST_F(RequestsTest, MarkingSendsInOrderAndEarnsPointsOncePerLocation) {
  ConnectedSession session = open_session();
  ASSERT_TRUE(mark_locations_checked(session, {5, 5, 6}));
  EXPECT_EQ(texts_once(1).back(), R"([{"cmd":"LocationChecks","locations":[5,5,6]}])");
  // 5 was unchecked (+2 once); 6 was checked already.
  EXPECT_EQ(session.hint_points, 3 + 2);
  EXPECT_TRUE(session.locations.at(5));
  // Only the server's confirmation changes what it has reported.
  EXPECT_FALSE(session.checked_locations.contains(5));

  // An empty list sends nothing: the next frame the server sees is the marker.
  ASSERT_TRUE(mark_locations_checked(session, {}));
  ASSERT_TRUE(session.socket.send_message(ClientMessage{ClientMessage::Say{"marker"}}));
  EXPECT_EQ(texts_once(2).back(), R"([{"cmd":"Say","text":"marker"}])");
  EXPECT_EQ(session.hint_points, 5);
}

TEST_F(RequestsTest, AnUnknownLocationSendsNothingAndSaysWhy) {
  ConnectedSession session = open_session();
  const auto marked = mark_locations_checked(session, {5, 42});
  ASSERT_FALSE(marked);
  EXPECT_EQ(to_string(marked.error()), "Zolvin 2 doesn't have a location with ID 42");
  EXPECT_FALSE(session.locations.at(5));
  ASSERT_TRUE(session.socket.send_message(ClientMessage{ClientMessage::Say{"marker"}}));
  const auto texts = texts_once(1);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("marker"), std::string::npos);
}

TEST_F(RequestsTest, AnOwnGameWithoutDataPackageAcceptsAnyLocation) {
  fixture.packages.clear();
  ConnectedSession session = open_session();
  ASSERT_TRUE(mark_locations_checked(session, {42}));
  EXPECT_EQ(texts_once(1).back(), R"([{"cmd":"LocationChecks","locations":[42]}])");
  // A location the session did not list gets an entry, but earns no points.
  EXPECT_TRUE(session.locations.at(42));
  EXPECT_EQ(session.hint_points, 3);
}

TEST_F(RequestsTest, BarriersAreAnsweredInTheOrderSent) {
  ConnectedSession session = open_session();
  auto first = request_barrier(session);
  auto second = request_barrier(session);
  EXPECT_EQ(texts_once(2).back(), R"([{"cmd":"Get","keys":[]}])");
  EXPECT_EQ(first.poll(), ReplyReceiver<ReadReply>::Poll::Empty);

  Retrieved answer;
  answer.keys.emplace("k", JsonValue(1));
  EXPECT_FALSE(dispatch_server_message(session, ServerMessage(answer)));
  EXPECT_EQ(first.poll(), ReplyReceiver<ReadReply>::Poll::Ready);
  EXPECT_EQ(second.poll(), ReplyReceiver<ReadReply>::Poll::Empty);
  auto value = first.take();
  ASSERT_TRUE(value && *value);
  EXPECT_EQ((*value)->keys.size(), 1u);

  // The session goes before the second answer: its slot closes without a value.
  { ConnectedSession gone = std::move(session); }
  EXPECT_EQ(second.poll(), ReplyReceiver<ReadReply>::Poll::Closed);
}

TEST_F(RequestsTest, SendsOnAClosedSocketFail) {
  ConnectedSession session = open_session();
  server.drop_connection();
  ASSERT_TRUE(driver.run_until([&] {
    session.socket.pump_incoming();
    return !session.socket.incoming().empty();
  }));
  auto barrier = request_barrier(session);
  ASSERT_EQ(barrier.poll(), ReplyReceiver<ReadReply>::Poll::Ready);
  auto value = barrier.take();
  ASSERT_TRUE(value);
  ASSERT_FALSE(*value);
  EXPECT_TRUE(std::holds_alternative<ClientError::WebSocket>(value->error().value));
  EXPECT_TRUE(session.pending_reads.empty());

  EXPECT_FALSE(mark_locations_checked(session, {5}));
  EXPECT_FALSE(session.locations.at(5));
  EXPECT_EQ(session.hint_points, 3);
}

}  // namespace
}  // namespace tide_link
