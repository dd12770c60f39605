#pragma once
// A connected session built from a small two-team room, without a network connection, for tests
// of what the client does with packets once connected.
//
// Team 0: slot 1 "Player1" (own slot, game "Zolvin 2" with items 77 "Sword", 78 "Shield" and
// locations 5 "Cave", 6 "Tower"; 5 missing, 6 checked), slot 2 "Player2" playing "Other Game"
// (listed by the room without a data package). Team 1: slot 3 "Cheater" playing "Zolvin 2".

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "tide_link/client/connected_session.h"

namespace tide_link::test {

inline GameData zolvin_package() {
  GameData data;
  data.item_name_to_id = {{intern("Sword"), 77}, {intern("Shield"), 78}};
  data.location_name_to_id = {{intern("Cave"), 5}, {intern("Tower"), 6}};
  data.checksum = "zolvin-1";
  return data;
}

struct SessionFixture {
  RoomInfo room;
  Connected connected;
  std::unordered_map<InternedString, GameData> packages;

  SessionFixture() {
    room.seed_name = "seed";
    room.tags = {intern("AP")};
    room.games = {intern("Zolvin 2"), intern("Other Game")};
    room.hint_cost = 50;
    room.location_check_points = 2;
    room.version = NetworkVersion{0, 6, 2, "Version"};
    connected.team = 0;
    connected.slot = 1;
    connected.players = {NetworkPlayer{0, 1, "Player1 alias", intern("Player1")},
                         NetworkPlayer{0, 2, "Player2 alias", intern("Player2")},
                         NetworkPlayer{1, 3, "Cheater alias", intern("Cheater")}};
    connected.slot_info = {
        {1, NetworkSlot{intern("Player1"), intern("Zolvin 2"), SlotType::Player, {}}},
        {2, NetworkSlot{intern("Player2"), intern("Other Game"), SlotType::Player, {}}},
        {3, NetworkSlot{intern("Cheater"), intern("Zolvin 2"), SlotType::Player, {}}}};
    connected.missing_locations = {5};
    connected.checked_locations = {6};
    connected.hint_points = 3;
    packages.emplace(intern("Zolvin 2"), zolvin_package());
  }

  // A session on `socket`; the default one has no connection and must not be used.
  ConnectedSession build(Socket socket = Socket(WebSocketLink(nullptr))) {
    auto built =
        build_session_tables(std::move(socket), room, packages, connected, SignedDuration{});
    if (!built) ADD_FAILURE() << built.error();
    return std::move(*built);
  }
};

}  // namespace tide_link::test
