#pragma once
// A scripted Archipelago room on top of the local test server, for tests of the handshake,
// the dispatch and everything that drives a session end to end.
//
// It speaks like a real server (see the room rules below): RoomInfo when a connection opens,
// DataPackage for GetDataPackage, Connected or ConnectionRefused for Connect, ReceivedItems
// (index 0, the whole list) after Connected and for Sync, Retrieved for Get, RoomUpdate with
// the newly checked locations for LocationChecks, a PrintJSON Chat echo for Say. It records the
// Connect packets, location checks, status updates and chat it receives, and lets a test give
// items (ReceivedItems with the next index) or switch on misbehaviour. A checked location that
// holds an item (a slot's `placements`) hands it to the slot it is for, as real servers do: the
// finder's own items come back to it as ReceivedItems before the RoomUpdate.
//
//   archipelago_test_server::TestServer server;
//   archipelago_scripted_room::ScriptedRoom room(server,
//   archipelago_scripted_room::one_player_room());
//   ... connect a client to server.url() as slot "Player1" ...
//   room.wait_until([&] { return room.connected_slot().has_value(); });
//   room.give_items({{.item = 77, .location = 5, .player = 1}});
//
// Connect is checked as real servers do: `version` must be an object with "class":"Version"
// and `uuid` and `tags` must be present, else the socket is closed (code 1011) without an
// answer; a missing `password` member (null is fine) gives InvalidPacket; then the refusal
// reasons in this order: "InvalidPassword", "InvalidSlot" (no slot of that name),
// "InvalidGame" (another game; a null game passes with the tag "Tracker", "TextOnly" or
// "HintGame"), "InvalidItemsHandling" (not an integer from 0 to 7), "IncompatibleVersion"
// (below 0.5.0).
// After a refusal the connection stays open and may Connect again.
//
// Which items ReceivedItems carries follows the Connect's items_handling: items from other
// worlds with bit 0, from the own world with bit 1, starting inventory (location -2) with bit
// 2; none when it is 0.
//
// Every public member may be called from any thread; the room's answers run on the server's
// thread. The room must be destroyed before the server (it removes its handlers).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archipelago_test_server/test_server.h"
#include "tide_link/json/json_value.h"
#include "tide_link/protocol/game_data.h"
#include "tide_link/protocol/network_item.h"

namespace archipelago_scripted_room {

// The item a location holds and the slot it is for.
struct Placement {
  std::int64_t item = 0;
  std::uint32_t for_slot = 0;
  std::uint8_t flags = 0;
};

// One slot of the room, all in team 0 unless told otherwise.
struct RoomSlot {
  std::uint32_t slot = 1;
  std::uint32_t team = 0;
  std::string name;   // the slot name Connect must give
  std::string alias;  // empty: the name
  std::string game;
  int type = 1;  // 0 spectator, 1 player, 2 group
  std::vector<std::uint32_t> group_members;
  std::vector<std::int64_t> missing_locations;
  std::vector<std::int64_t> checked_locations;
  // Items already owed to this slot, in order (the start of its ReceivedItems list).
  std::vector<tide_link::NetworkItem> items;
  // What this slot's locations hold, by location id. Checking one adds its item to the list of
  // the slot it is for, with the finder as sender; only the finder's own connection is told at
  // once, another slot sees it at its next Connect or Sync.
  std::map<std::int64_t, Placement> placements;
  tide_link::JsonValue slot_data = tide_link::JsonObject{};
};

// Ways for the room to break the protocol.
struct Misbehaviour {
  // Sends a Print packet before RoomInfo when a connection opens.
  bool packet_before_room_info = false;
  // Sends RoomInfo as a bare object instead of a one-element array.
  bool room_info_not_an_array = false;
  // Commands ("Connect", "GetDataPackage", "Sync", "Get", ...) answered with InvalidPacket
  // instead of their usual answer.
  std::set<std::string> invalid_packet_for;
  // Commands that get no answer at all.
  std::set<std::string> ignore;
  // LocationChecks are recorded but not applied: no location becomes checked, no RoomUpdate.
  bool unconfirmed_location_checks = false;
};

struct RoomScript {
  std::string seed_name = "scripted-seed";
  std::optional<std::string> password;  // the room's password; absent: none needed
  std::vector<std::string> tags = {"AP"};
  std::uint8_t hint_cost = 10;
  std::int64_t location_check_points = 1;
  std::int64_t hint_points = 0;
  double time = 1'700'000'000.0;  // RoomInfo.time, seconds since the Unix epoch
  // Packages by game name; each one's checksum goes into RoomInfo.datapackage_checksums.
  std::map<std::string, tide_link::GameData> data_packages;
  // Further names for RoomInfo.games (every slot's game is listed anyway).
  std::vector<std::string> extra_games;
  std::vector<RoomSlot> slots;
  // What Get answers per key; keys not here are answered with null.
  std::map<std::string, tide_link::JsonValue> data_storage;
  // Sends the ReceivedItems of the items owed at Connect in the same frame as Connected, as
  // real servers do, instead of in a frame of its own.
  bool connected_and_items_in_one_frame = false;
  Misbehaviour misbehaviour;
};

// A room with one game "Zolvin 2" (items 77 "Sword" and 78 "Shield", locations 5 "Cave" and 6
// "Tower", checksum "zolvin-1") and one slot 1 "Player1" playing it, with location 5 missing
// and 6 checked and no items owed.
RoomScript one_player_room();

class ScriptedRoom {
 public:
  // Installs the room's handlers on `server`; clients may connect from then on.
  ScriptedRoom(archipelago_test_server::TestServer& server, RoomScript script);
  ~ScriptedRoom();
  ScriptedRoom(const ScriptedRoom&) = delete;
  ScriptedRoom& operator=(const ScriptedRoom&) = delete;

  // Gives items to `slot` (default: the slot of the newest accepted Connect): they join its
  // list, and a client connected as that slot gets ReceivedItems with the next index.
  void give_items(std::vector<tide_link::NetworkItem> items,
                  std::optional<std::uint32_t> slot = std::nullopt);
  // Changes the switches for packets from now on.
  void set_misbehaviour(Misbehaviour misbehaviour);
  // Drops the newest connection without a closing handshake (TestServer::drop_connection) and
  // forgets its Connect at once, so that items given from now on only join the lists until a
  // client connects again. Returns once the server has dropped it.
  void drop_connection();

  // The slot of the newest connection's accepted Connect; none before one.
  std::optional<std::uint32_t> connected_slot() const;
  // Every Connect received, as JSON objects, in order (refused ones too).
  std::vector<tide_link::JsonValue> connect_packets() const;
  // The "cmd" of every packet received, in order.
  std::vector<std::string> received_commands() const;
  // The ids of every LocationChecks, in order, duplicates kept.
  std::vector<std::int64_t> location_checks() const;
  // The status of every StatusUpdate, in order.
  std::vector<std::int64_t> status_updates() const;
  // The text of every Say, in order.
  std::vector<std::string> said() const;
  // The games of every GetDataPackage, in order (an absent list as an empty one).
  std::vector<std::vector<std::string>> data_package_requests() const;
  // The slot's ReceivedItems list as given so far.
  std::vector<tide_link::NetworkItem> items_of(std::uint32_t slot) const;
  // The slot's checked locations: those of the script and those its LocationChecks added.
  std::set<std::int64_t> checked_locations_of(std::uint32_t slot) const;

  // Waits until `condition` holds (checked whenever the room has answered a packet) or the
  // timeout passes; returns whether it holds.
  bool wait_until(const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  struct State;
  std::optional<std::uint32_t> connected_slot_locked() const;
  archipelago_test_server::TestServer& server_;
  std::shared_ptr<State> state_;  // shared with the handlers on the server thread
};

}  // namespace archipelago_scripted_room
