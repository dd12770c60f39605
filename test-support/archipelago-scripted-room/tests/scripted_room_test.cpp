// The scripted room driven by the session client's own socket: the packets a real server
// answers with, what the room records, and its misbehaviour switches.
#include "archipelago_scripted_room/scripted_room.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <optional>

#include "tide_link/connection/socket.h"

namespace archipelago_scripted_room {
namespace {

using namespace std::chrono_literals;
using tide_link::ClientMessage;
using tide_link::intern;
using tide_link::ServerMessage;

// A client socket to the room, pumped on the test's thread.
class Client {
 public:
  // The coroutine writes its result, success or error, into opened_, and run_until drives io_ on
  // this thread until that happens. The constructor therefore returns with the handshake settled
  // or the deadline passed.
  explicit Client(const std::string& url) {
    boost::asio::co_spawn(
        io_,
        [this, url]() -> boost::asio::awaitable<void> {
          opened_.emplace(co_await tide_link::open_socket(url, nullptr));
        },
        boost::asio::detached);
    EXPECT_TRUE(run_until([&] { return opened_.has_value(); }));
    EXPECT_TRUE(opened_ && opened_->ok());
  }

  // Precondition: opened_ holds a successful result, which the constructor checks.
  tide_link::Socket& socket() { return opened_->value(); }

  // A fatal ASSERT inside a helper returns from the helper alone, so the calling test carries on
  // after a failed send.
  void send(ClientMessage::Command command) {
    ASSERT_TRUE(socket().send_message(ClientMessage{std::move(command)}).ok());
  }

  // The next packet, waiting for it with a deadline; a frame error fails the test.
  std::optional<ServerMessage> next() {
    // A timeout returns nullopt without recording a failure here; next_as adds one for its
    // callers.
    if (!run_until([&] { return !socket().incoming().empty(); })) return std::nullopt;
    // The entry is moved out before pop_front destroys the queue's element, so nothing refers into
    // the queue afterwards.
    auto entry = std::move(socket().incoming().front());
    socket().incoming().pop_front();
    if (auto* message = std::get_if<ServerMessage>(&entry)) return std::move(*message);
    ADD_FAILURE() << std::get<tide_link::ClientError>(entry);
    return std::nullopt;
  }

  // The next packet, which must be a `Packet`; nothing (and a failure) otherwise.
  template <class Packet>
  std::optional<Packet> next_as() {
    // The packet is consumed even when it has the wrong type. Successive calls therefore check the
    // exact order of the room's answers, and an unexpected packet is never skipped over.
    auto message = next();
    if (!message || !std::holds_alternative<Packet>(*message)) {
      ADD_FAILURE() << "unexpected packet";
      return std::nullopt;
    }
    return std::get<Packet>(std::move(*message));
  }

 private:
  // Tests `done` before doing any work, so a packet already queued is returned without pumping.
  // The limit is 20 seconds for each call, not for the whole test.
  bool run_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // There are two phases: until the socket exists, only io_ can make progress, on the opening
      // coroutine; after that, pump_incoming is what fills the queue that next() reads.
      if (opened_ && opened_->ok()) {
        socket().pump_incoming();
      } else {
        // An io_context that has run out of work stays stopped, and run_for would return at once
        // without this restart. The 5 ms slice lets the condition and the deadline be looked at
        // again.
        io_.restart();
        io_.run_for(5ms);
      }
    }
    return true;
  }

  // Declared before opened_, so it is destroyed after it: members go in reverse order, and the
  // socket's opening ran on this context.
  boost::asio::io_context io_;
  std::optional<tide_link::Result<tide_link::Socket, tide_link::ClientError>> opened_;
};

// Builds the Connect that the tests treat as acceptable, given the right name and password; the
// refusal cases each alter a copy of it. With no password argument the field stays empty.
ClientMessage::Connect connect_as(std::string name, std::optional<std::string> password = {}) {
  ClientMessage::Connect connect;
  connect.password = std::move(password);
  connect.game = intern("Zolvin 2");
  connect.name = intern(name);
  connect.uuid = "test-uuid";
  connect.version = {0, 6, 2, "Version"};
  connect.items_handling = 7;
  return connect;
}

// One connection walks through the whole exchange, and since each next_as takes exactly the next
// packet, the order of the steps is part of what is tested.
TEST(ScriptedRoomTest, PlaysAWholeSessionAsARealServerWould) {
  archipelago_test_server::TestServer server;
  RoomScript script = one_player_room();
  script.password = "secret";
  // This one starting item takes index 0 of the slot's item list, so later items are expected at
  // indexes 1 and 2.
  script.slots[0].items = {{.item = 77, .location = -2, .player = 0, .flags = 1}};
  // Location 5 holds the slot's own item; the unknown location 999 holds nothing.
  script.slots[0].placements[5] = {.item = 78, .for_slot = 1, .flags = 2};
  // Only "key" is stored; the Get below also asks for "absent", which must come back as null
  // rather than be left out.
  script.data_storage["key"] = 5;
  ScriptedRoom room(server, script);
  Client client(server.url());

  const auto info = client.next_as<tide_link::RoomInfo>();
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->password);
  EXPECT_EQ(info->datapackage_checksums.at(intern("Zolvin 2")), "zolvin-1");

  client.send(ClientMessage::GetDataPackage{std::vector<std::string>{"Zolvin 2"}});
  const auto package = client.next_as<tide_link::DataPackage>();
  ASSERT_TRUE(package);
  EXPECT_EQ(package->data.games.at(intern("Zolvin 2")).item_name_to_id.at(intern("Sword")), 77);

  // A refused Connect leaves the connection open for a corrected one.
  client.send(connect_as("Player1", "wrong"));
  const auto refused = client.next_as<tide_link::ConnectionRefused>();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->errors, std::vector<std::string>{"InvalidPassword"});
  client.send(connect_as("Player1", "secret"));
  const auto connected = client.next_as<tide_link::Connected>();
  ASSERT_TRUE(connected);
  EXPECT_EQ(connected->slot, 1u);
  EXPECT_EQ(connected->missing_locations, std::vector<std::int64_t>{5});
  EXPECT_EQ(connected->checked_locations, std::vector<std::int64_t>{6});
  // The starting items arrive right after Connected, without the client asking for them.
  const auto owed = client.next_as<tide_link::ReceivedItems>();
  ASSERT_TRUE(owed);
  EXPECT_EQ(owed->index, 0u);
  EXPECT_EQ(owed->items.size(), 1u);
  EXPECT_EQ(room.connected_slot(), 1u);

  // Sync makes the room send the list again from index 0, whatever was delivered before.
  client.send(ClientMessage::Sync{});
  const auto synced = client.next_as<tide_link::ReceivedItems>();
  ASSERT_TRUE(synced);
  EXPECT_EQ(synced->index, 0u);
  EXPECT_EQ(synced->items.size(), 1u);
  client.send(ClientMessage::Get{{"key", "absent"}});
  const auto retrieved = client.next_as<tide_link::Retrieved>();
  ASSERT_TRUE(retrieved);
  EXPECT_EQ(retrieved->keys.at("key"), tide_link::JsonValue(5));
  EXPECT_TRUE(retrieved->keys.at("absent").is_null());

  room.give_items({{.item = 78, .location = 9, .player = 2, .flags = 0}});
  const auto given = client.next_as<tide_link::ReceivedItems>();
  ASSERT_TRUE(given);
  // The index counts the items sent earlier: one starting item, so this one is at 1, and the
  // packet holds just the new item.
  EXPECT_EQ(given->index, 1u);
  ASSERT_EQ(given->items.size(), 1u);
  EXPECT_EQ(given->items[0].item, 78);

  // Checking a location that holds the slot's own item hands it back first, then confirms.
  client.send(ClientMessage::LocationChecks{{5, 5, 999}});
  const auto found = client.next_as<tide_link::ReceivedItems>();
  ASSERT_TRUE(found);
  // Two items came before, at 0 and 1. Location 5 is sent twice but yields its item once, and 999
  // yields none, so the packet has a single entry.
  EXPECT_EQ(found->index, 2u);
  EXPECT_EQ(
      found->items,
      (std::vector<tide_link::NetworkItem>{{.item = 78, .location = 5, .player = 1, .flags = 2}}));
  // The update names location 5 once, dropping both the repeat and the unknown 999.
  const auto update = client.next_as<tide_link::RoomUpdate>();
  ASSERT_TRUE(update);
  EXPECT_EQ(update->checked_locations, std::optional(std::vector<std::int64_t>{5}));
  client.send(ClientMessage::Say{"hello"});
  const auto print = client.next_as<tide_link::NetworkPrint>();
  ASSERT_TRUE(print);
  const auto* chat = std::get_if<tide_link::NetworkPrint::Chat>(&print->kind);
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->message, "hello");
  EXPECT_EQ(chat->slot, 1u);
  client.send(ClientMessage::StatusUpdate{tide_link::ClientStatus::Goal});
  // The test reads no answer to a StatusUpdate, so it waits for the room's own record before
  // comparing the lists below.
  ASSERT_TRUE(room.wait_until([&] { return !room.status_updates().empty(); }));

  // The record keeps what the client sent, repeat and unknown location included, unlike the update
  // above.
  EXPECT_EQ(room.location_checks(), (std::vector<std::int64_t>{5, 5, 999}));
  EXPECT_EQ(room.said(), std::vector<std::string>{"hello"});
  // ClientStatus::Goal travels as the number 30.
  EXPECT_EQ(room.status_updates(), std::vector<std::int64_t>{30});
  // The refused attempt is recorded as well as the accepted one.
  EXPECT_EQ(room.connect_packets().size(), 2u);
  EXPECT_EQ(room.data_package_requests(), std::vector<std::vector<std::string>>{{"Zolvin 2"}});
}

// Each case spoils an otherwise acceptable Connect and compares the full error list, order
// included. All cases share one connection, so every refusal must leave it usable for the next.
TEST(ScriptedRoomTest, RefusesAConnectWithEveryReasonThatApplies) {
  struct Case {
    std::string name;
    std::function<void(ClientMessage::Connect&)> change;
    std::vector<std::string> errors;
  };
  const std::vector<Case> cases = {
      {"unknown slot", [](auto& c) { c.name = intern("Nobody"); }, {"InvalidSlot"}},
      {"other game", [](auto& c) { c.game = intern("Other"); }, {"InvalidGame"}},
      {"no game without a tracker tag", [](auto& c) { c.game.reset(); }, {"InvalidGame"}},
      {"old version",
       [](auto& c) {
         // connect_as sends 0.6.2, which the room accepts; 0.4.9 is too old for it.
         c.version = {0, 4, 9, "Version"};
       },
       {"IncompatibleVersion"}},
      {"items handling out of range",
       [](auto& c) { c.items_handling = 8; },
       {"InvalidItemsHandling"}},
      {"password and slot",
       [](auto& c) {
         // Two faults in one packet must both be reported, the password first.
         c.password = "x";
         c.name = intern("Nobody");
       },
       {"InvalidPassword", "InvalidSlot"}},
  };
  archipelago_test_server::TestServer server;
  RoomScript script = one_player_room();
  script.password = "secret";
  ScriptedRoom room(server, script);
  Client client(server.url());
  // RoomInfo comes unasked on connecting and has to be taken off the queue before the first
  // refusal can be read.
  client.next_as<tide_link::RoomInfo>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto connect = connect_as("Player1", "secret");
    c.change(connect);
    client.send(connect);
    const auto refused = client.next_as<tide_link::ConnectionRefused>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->errors, c.errors);
  }
  // After refusals alone, no slot may count as connected.
  EXPECT_FALSE(room.connected_slot().has_value());
}

// The first client meets an early packet and an InvalidPacket answer; the second connects after
// the switches are replaced and meets a malformed RoomInfo.
TEST(ScriptedRoomTest, MisbehavesWhenSwitchedTo) {
  archipelago_test_server::TestServer server;
  RoomScript script = one_player_room();
  script.misbehaviour.packet_before_room_info = true;
  script.misbehaviour.invalid_packet_for = {"Connect"};
  ScriptedRoom room(server, script);
  Client client(server.url());
  // The extra print has to be read first, since it is sent ahead of RoomInfo.
  client.next_as<tide_link::PlainPrint>();
  client.next_as<tide_link::RoomInfo>();
  client.send(connect_as("Player1"));
  const auto invalid = client.next_as<tide_link::InvalidPacket>();
  ASSERT_TRUE(invalid);
  EXPECT_FALSE(invalid->text.empty());

  Misbehaviour not_an_array;
  not_an_array.room_info_not_an_array = true;
  room.set_misbehaviour(not_an_array);
  Client second(server.url());
  ASSERT_TRUE(second.socket().link().is_open());
  // The queue is polled by hand because next() would turn the expected ClientError into a test
  // failure.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (second.socket().incoming().empty() && std::chrono::steady_clock::now() < deadline) {
    second.socket().pump_incoming();
  }
  // Guards the front() below, which is undefined on an empty queue.
  ASSERT_FALSE(second.socket().incoming().empty());
  EXPECT_TRUE(std::holds_alternative<tide_link::ClientError>(second.socket().incoming().front()));
}

}  // namespace
}  // namespace archipelago_scripted_room
