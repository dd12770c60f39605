// The client handle against the local test server's scripted room: the handshake, its refusals,
// the scheme rule and the handle's states.
#include "tide_link/client/archipelago_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "../connection/link_driver.h"
#include "../log_capture.h"
#include "archipelago_scripted_room/scripted_room.h"
#include "archipelago_test_server/test_server.h"
#include "client_polling.h"
#include "tide_link/cache/data_package_cache.h"
#include "tide_link/env/env.h"

namespace tide_link {
namespace {

using archipelago_scripted_room::ScriptedRoom;
using archipelago_test_server::TestServer;
using namespace std::chrono_literals;
using test::field;
using test::is_elsewhere_error;
using test::poll_until;

// Drives a client handle by polling it against a server inside the test process, then checks the
// handle's state, its events and what the server side recorded. A typical test scripts a
// ScriptedRoom on a TestServer, connects, and lets poll_until gather events until a condition
// holds; the handle leaves its connecting state only through such polls, for connected or
// disconnected. Settings for the script and the options must be complete before the room and the
// handle are built from them. The fixture gives each test a new server, while the cache path is
// the same for the whole process and is cleared after each test.
class ClientTest : public ::testing::Test {
 protected:
  // Every handle built from these options uses the fixture's cache directory, so two connections
  // in one test share a cache and TearDown knows what to delete.
  ConnectOptions options() {
    ConnectOptions chosen;
    chosen.cache_dir = cache_dir;
    return chosen;
  }

  // Tests that need no game name or their own clock call connect_client directly instead.
  ArchipelagoClient connect(std::string url, ConnectOptions chosen) {
    return connect_client(std::move(url), "Player1", "Zolvin 2", std::move(chosen));
  }

  // Handles local to a test body are already destroyed here. A directory that was never created is
  // no error for remove_all, which matters for tests that fail before anything is cached.
  void TearDown() override { std::filesystem::remove_all(cache_dir); }

  // The process id keeps test processes running side by side apart; tests within one process reuse
  // the path and rely on TearDown to start empty.
  std::filesystem::path cache_dir = std::filesystem::temp_directory_path() /
                                    ("tide-link-client-test-" + std::to_string(::getpid()));
  // Built anew with each fixture object, so its accept, upgrade and failure counts start from zero
  // in each test.
  TestServer server;
};

TEST_F(ClientTest, ConnectsRequestingOnlyTheMissingPackagesAndWritesTheCache) {
  auto script = archipelago_scripted_room::one_player_room();
  // Item 77 is the single history entry awaited below, where its name must have been resolved to
  // "Sword" through the downloaded package.
  script.slots[0].items = {NetworkItem{77, 5, 1, 0}};
  ScriptedRoom room(server, script);
  ConnectOptions chosen = options();
  chosen.password = "secret";
  chosen.items_handling = ItemsHandling{};
  chosen.items_handling->own_world = true;
  chosen.items_handling->starting_inventory = true;
  ArchipelagoClient client = connect(server.url("ws"), chosen);
  std::vector<ClientEvent> events;
  ASSERT_TRUE(poll_until(client, events, [&] { return !events.empty(); }));
  ASSERT_TRUE(client.connected()) << (client.error() ? to_string(*client.error()) : "");
  EXPECT_TRUE(std::holds_alternative<ClientEvent::Connected>(events[0].value));
  // The items may arrive in a later frame than Connected, so the first event alone does not
  // guarantee a filled history; this needs its own wait.
  ASSERT_TRUE(poll_until(client, events, [&] { return client.session()->history.size() == 1; }));
  EXPECT_EQ(client.session()->history[0].item.item.name, intern("Sword"));

  // The outer list has one entry per request and the inner one the games it named: one request,
  // for one game.
  EXPECT_EQ(room.data_package_requests(), (std::vector<std::vector<std::string>>{{"Zolvin 2"}}));
  const auto connects = room.connect_packets();
  ASSERT_EQ(connects.size(), 1u);
  const JsonValue& packet = connects[0];
  EXPECT_EQ(field(packet, "password"), JsonValue("secret"));
  EXPECT_EQ(field(packet, "game"), JsonValue("Zolvin 2"));
  EXPECT_EQ(field(packet, "name"), JsonValue("Player1"));
  EXPECT_EQ(field(packet, "uuid"), JsonValue(""));
  // The protocol's flags are bits: 1 for items from other worlds, 2 for the own world, 4 for the
  // starting inventory. Setting the two options above must also send the first bit, so 1 + 2 + 4 =
  // 7.
  EXPECT_EQ(field(packet, "items_handling"), JsonValue(7));
  EXPECT_EQ(field(packet, "slot_data"), JsonValue(true));
  const JsonValue version = field(packet, "version");
  EXPECT_EQ(field(version, "major"), JsonValue(0));
  EXPECT_EQ(field(version, "minor"), JsonValue(6));
  EXPECT_EQ(field(version, "build"), JsonValue(6));
  EXPECT_EQ(field(version, "class"), JsonValue("Version"));
  // Looks in the cache directory without going through the client, so it proves that the package
  // was stored and not just held in memory.
  EXPECT_TRUE(
      load_cached_data_package(posix_env(), cache_dir, intern("Zolvin 2"), "zolvin-1").has_value());

  // A second connection finds the package in the cache and asks for none.
  ArchipelagoClient again = connect(server.url("ws"), options());
  std::vector<ClientEvent> again_events;
  ASSERT_TRUE(poll_until(again, again_events, [&] { return !again_events.empty(); }));
  EXPECT_TRUE(again.connected());
  // The room counts requests over both connections, so a total still at 1 means the second added
  // none.
  EXPECT_EQ(room.data_package_requests().size(), 1u);
  EXPECT_EQ(field(room.connect_packets().back(), "password"), JsonValue());
}

TEST_F(ClientTest, AWrongPasswordGivesOneErrorAndTheHandleKeepsTheRefusal) {
  auto script = archipelago_scripted_room::one_player_room();
  script.password = "right";
  ScriptedRoom room(server, script);
  ConnectOptions chosen = options();
  chosen.password = "wrong";
  ArchipelagoClient client = connect(server.url("ws"), chosen);
  std::vector<ClientEvent> events;
  ASSERT_TRUE(poll_until(client, events, [&] { return !events.empty(); }));
  // The refusal must arrive as a single event; the checks after it show that a further poll
  // neither repeats it nor changes the state.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(is_elsewhere_error(events[0]));
  ASSERT_TRUE(client.disconnected());
  EXPECT_EQ(*client.error(),
            (ClientError{ClientError::Refused{{parse_refusal_reason("InvalidPassword")}}}));
  EXPECT_TRUE(client.poll_events().empty());
  EXPECT_TRUE(client.disconnected());
}

TEST_F(ClientTest, APrintBeforeRoomInfoIsAnUnexpectedResponse) {
  auto script = archipelago_scripted_room::one_player_room();
  script.misbehaviour.packet_before_room_info = true;
  ScriptedRoom room(server, script);
  ArchipelagoClient client = connect(server.url("ws"), options());
  std::vector<ClientEvent> events;
  ASSERT_TRUE(poll_until(client, events, [&] { return client.disconnected(); }));
  // Comparing variant indexes checks which kind of error it is without its details; the next check
  // then requires the text to name the offending packet.
  EXPECT_EQ(client.error()->value.index(), ClientError::Variant(ClientError::Protocol{}).index());
  EXPECT_NE(to_string(*client.error()).find("Print"), std::string::npos);
}

TEST_F(ClientTest, ASchemelessUrlTriesSecureFirstThenPlain) {
  ScriptedRoom room(server, archipelago_scripted_room::one_player_room());
  ArchipelagoClient client = connect("127.0.0.1:" + std::to_string(server.port()), options());
  std::vector<ClientEvent> events;
  ASSERT_TRUE(poll_until(client, events, [&] { return !events.empty(); }));
  EXPECT_TRUE(client.connected()) << (client.error() ? to_string(*client.error()) : "");
  // This server speaks plain WebSocket only, so the secure attempt shows up as a failed handshake,
  // and the one upgrade is the plain attempt that followed.
  EXPECT_GE(server.failed_handshake_count(), 1u);
  EXPECT_EQ(server.upgraded_count(), 1u);
}

TEST_F(ClientTest, NoGameWithoutATrackerTagFailsBeforeAnyConnection) {
  ArchipelagoClient client = connect_client(server.url("ws"), "Player1", std::nullopt, options());
  // The missing game is not reported by connect_client itself: the handle starts out connecting
  // and the usage error comes out of a later poll.
  EXPECT_TRUE(client.connecting());
  EXPECT_EQ(server.accept_count(), 0u);
  std::vector<ClientEvent> events;
  ASSERT_TRUE(poll_until(client, events, [&] { return client.disconnected(); }));
  EXPECT_TRUE(std::holds_alternative<ClientError::Usage>(client.error()->value));
  EXPECT_EQ(server.accept_count(), 0u);
}

TEST_F(ClientTest, ASilentServerTimesOutWithoutBlockingAPoll) {
  archipelago_test_server::TestServerOptions hanging;
  hanging.hang_after_accept = true;
  TestServer silent(hanging);
  // The client reads this variable as its clock through a reference, so it must outlive the
  // handle. Time stands still for the client until the test moves it, however long the real
  // waiting takes.
  auto now = std::chrono::steady_clock::time_point{};
  ArchipelagoClient client =
      connect_client(silent.url("ws"), "Player1", "Zolvin 2", options(), [&now] { return now; });
  EXPECT_TRUE(client.poll_events().empty());
  // Real time, unlike the client's clock: it only keeps the loop from spinning forever if the
  // server never accepts.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (silent.accept_count() == 0 && std::chrono::steady_clock::now() < deadline) {
    EXPECT_TRUE(client.poll_events().empty());
    std::this_thread::yield();
  }
  ASSERT_EQ(silent.accept_count(), 1u);
  EXPECT_TRUE(client.poll_events().empty());
  EXPECT_TRUE(client.connecting());
  // The client's clock jumps from zero to exactly kOpeningLimit, so reaching the limit already
  // counts as expired, and the very next poll has to report it.
  now += kOpeningLimit;
  const auto events = client.poll_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(is_elsewhere_error(events[0]));
  ASSERT_TRUE(client.disconnected());
  EXPECT_EQ(to_string(*client.error()),
            "Archipelago handshake stalled: WebSocket opening did not finish in 30 seconds");
}

TEST_F(ClientTest, ConnectsOverTls) {
  const auto pki = archipelago_test_server::make_test_pki();
  archipelago_test_server::TestServerOptions secure;
  secure.tls = pki.good_leaf;
  TestServer tls_server(secure);
  auto script = archipelago_scripted_room::one_player_room();
  script.slots[0].items = {NetworkItem{77, 5, 1, 0}};
  // With both messages in one frame the event count below is fixed; in separate frames the items
  // could miss the poll that finishes the handshake.
  script.connected_and_items_in_one_frame = true;
  ScriptedRoom room(tls_server, script);
  ConnectOptions chosen = options();
  chosen.items_handling = ItemsHandling{true, true};
  // The client trusts only the test authority that issued the server's leaf certificate, so the
  // handshake passes through real certificate verification.
  auto trust = TlsClientConfig::trusting_pem(pki.ca.certificate_pem);
  ASSERT_TRUE(trust) << trust.error();
  chosen.tls = *trust;
  ArchipelagoClient client = connect(tls_server.url("wss"), chosen);
  std::vector<ClientEvent> events;
  // Waiting for the end of connecting, rather than for success, lets a failed handshake stop the
  // loop at once and print its error.
  ASSERT_TRUE(poll_until(client, events, [&] { return !client.connecting(); }));
  ASSERT_TRUE(client.connected()) << test::error_text(client);
  // The poll that finished the handshake also dispatched what came with Connected.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<ClientEvent::Connected>(events[0].value));
  const auto* received = std::get_if<ClientEvent::ReceivedItems>(&events[1].value);
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->index, 0u);
  EXPECT_EQ(client.session()->socket.link().stream_kind(), StreamKind::BuiltinTls);
  EXPECT_EQ(room.received_commands(), (std::vector<std::string>{"GetDataPackage", "Connect"}));
}

TEST_F(ClientTest, ASchemelessUrlMakesOneAttemptWhenNoTcpConnectionCanBeMade) {
  // Has to exist before the handle is polled, since the attempts are counted from its records;
  // with no server listening there is nothing else to count them by.
  testing::LogCapture log(LogLevel::Info);
  ArchipelagoClient client =
      connect("127.0.0.1:" + std::to_string(tide_link::testing::unused_port()), options());
  std::vector<ClientEvent> events;
  ASSERT_TRUE(poll_until(client, events, [&] { return client.disconnected(); }));
  EXPECT_TRUE(std::holds_alternative<ClientError::Io>(client.error()->value))
      << test::error_text(client);
  std::size_t attempts = 0;
  for (const auto& record : log.records()) {
    if (record.message.starts_with("Establishing TCP connection to 127.0.0.1:")) ++attempts;
  }
  // A refused TCP connection would fail the same way without TLS, so the plain fallback is not
  // tried.
  EXPECT_EQ(attempts, 1u);
}

TEST_F(ClientTest, ASchemelessUrlFailingBothWaysReportsTheSecureAttempt) {
  archipelago_test_server::TestServerOptions refusing;
  refusing.refuse_upgrade_with_404 = true;
  TestServer not_found(refusing);
  ArchipelagoClient client = connect("127.0.0.1:" + std::to_string(not_found.port()), options());
  std::vector<ClientEvent> events;
  ASSERT_TRUE(poll_until(client, events, [&] { return client.disconnected(); }));
  // The plain attempt was made (and got its 404), but the TLS failure is what the user sees.
  EXPECT_EQ(not_found.upgrade_requests().size(), 1u);
  const auto* websocket = std::get_if<ClientError::WebSocket>(&client.error()->value);
  ASSERT_NE(websocket, nullptr) << test::error_text(client);
  EXPECT_EQ(websocket->error.kind, WebSocketError::Kind::Tls) << test::error_text(client);
}

TEST_F(ClientTest, AnInvalidPacketAnswerToConnectEndsTheHandshake) {
  auto script = archipelago_scripted_room::one_player_room();
  script.misbehaviour.invalid_packet_for = {"Connect"};
  ScriptedRoom room(server, script);
  ArchipelagoClient client = connect(server.url("ws"), options());
  std::vector<ClientEvent> events;
  ASSERT_TRUE(poll_until(client, events, [&] { return client.disconnected(); }));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(is_elsewhere_error(events[0]));
  EXPECT_TRUE(std::holds_alternative<ClientError::InvalidPacket>(client.error()->value))
      << test::error_text(client);
  EXPECT_TRUE(test::error_text(client).starts_with("client sent invalid packet: "));
}

// An error that would end the connection does so only as the last entry of a poll: {lost, print}
// stays connected, {print, lost} does not. A protocol error leaves it up even in last place.
TEST_F(ClientTest, OnlyThePollsLastEventCanEndTheConnection) {
  const ClientError lost{ClientError::WebSocket{{WebSocketError::Kind::Io, "gone"}}};
  const ClientError protocol{ClientError::Protocol{ProtocolError{ProtocolError::NoPlayers{}}}};
  const ServerMessage print{PlainPrint{"hello"}};
  struct Case {
    const char* name;
    std::vector<SocketEntry> entries;
    bool stays_connected;
  };
  const std::vector<Case> cases = {
      {"an ending error, then a print", {lost, print}, true},
      {"a protocol error last", {print, protocol}, true},
      {"a print, then an ending error", {print, lost}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto script = archipelago_scripted_room::one_player_room();
    // All the room says after Connect arrives with it, so the poll below sees only the entries.
    script.connected_and_items_in_one_frame = true;
    ScriptedRoom room(server, script);
    ArchipelagoClient client = connect(server.url("ws"), options());
    std::vector<ClientEvent> events;
    ASSERT_TRUE(poll_until(client, events, [&] { return client.connected(); }));
    // Entries go straight into the socket's incoming queue, as if just received, so a single poll
    // handles them together and in this order.
    for (const SocketEntry& entry : c.entries) client.session()->socket.incoming().push_back(entry);
    const std::vector<ClientEvent> polled = client.poll_events();
    // Each queued entry yields one event, including an error that leaves the connection up.
    ASSERT_EQ(polled.size(), c.entries.size());
    EXPECT_EQ(client.connected(), c.stays_connected);
    if (c.stays_connected) {
      for (const ClientEvent& event : polled) EXPECT_FALSE(is_elsewhere_error(event));
    } else {
      EXPECT_TRUE(is_elsewhere_error(polled.back()));
      EXPECT_EQ(*client.error(), lost);
      EXPECT_TRUE(client.poll_events().empty());
    }
  }
}

TEST_F(ClientTest, AFreshHandleTouchesNothing) {
  {
    // The inner scope destroys the handle before the checks, so they cover its destruction as well
    // as its creation: without a poll, neither connects nor creates the cache directory.
    ArchipelagoClient client = connect(server.url("ws"), options());
    EXPECT_TRUE(client.connecting());
  }
  EXPECT_EQ(server.accept_count(), 0u);
  EXPECT_FALSE(std::filesystem::exists(cache_dir));
}

TEST_F(ClientTest, EndingDropsTheConnection) {
  ScriptedRoom room(server, archipelago_scripted_room::one_player_room());
  ArchipelagoClient client = connect(server.url("ws"), options());
  std::vector<ClientEvent> events;
  ASSERT_TRUE(poll_until(client, events, [&] { return client.connected(); }));
  // Ended while a long chat line is still being written: the write is dropped with the
  // io_context, its message with it and not before.
  ASSERT_TRUE(client.session()->socket.send_message(
      ClientMessage{ClientMessage::Say{std::string(8 * 1024 * 1024, 'x')}}));
  client.poll_events();
  client.end();
  EXPECT_TRUE(std::holds_alternative<ClientError::Ended>(client.error()->value));
  // Ending is the caller's own act, so it is kept as the handle's error but not reported as an
  // event.
  EXPECT_TRUE(client.poll_events().empty());
  EXPECT_TRUE(client.disconnected());
}

}  // namespace
}  // namespace tide_link
