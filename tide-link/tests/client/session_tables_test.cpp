// Building the session tables from the handshake's packets, and the lookups on them.
#include <gtest/gtest.h>

#include <limits>

#include "../log_capture.h"
#include "tide_link/client/connected_session.h"
#include "tide_link/data/game_lookup.h"

namespace tide_link {
namespace {

// The tables never touch the socket; a link without a connection stands in for one.
Socket detached_socket() { return Socket(WebSocketLink(nullptr)); }

// The ids here are the ones the failure cases avoid: 99 and -7 are missing from the locations, so
// they count as faults.
GameData zolvin_package() {
  GameData data;
  data.item_name_to_id = {{intern("Sword"), 77}, {intern("Shield"), 78}};
  data.location_name_to_id = {{intern("Cave"), 5}, {intern("Tower"), 6}};
  data.checksum = "zolvin-1";
  return data;
}

// The alias differs from the name, so a test can tell when one was copied in place of the other.
NetworkPlayer player(std::uint32_t team, std::uint32_t slot, std::string name) {
  return NetworkPlayer{team, slot, name + " alias", intern(name)};
}

NetworkSlot slot_of(std::string game, std::vector<std::uint32_t> members = {}) {
  // A slot with members is a group, one without is a player. Braced initialisers are evaluated
  // left to right, so the emptiness test runs before the members are moved away.
  return NetworkSlot{intern("slot"), intern(game),
                     members.empty() ? SlotType::Player : SlotType::Group, std::move(members)};
}

// One room, its Connected packet and its packages, for the own slot 1 of team 0.
struct Handshake {
  RoomInfo room;
  Connected connected;
  std::unordered_map<InternedString, GameData> packages;

  // Sets up a handshake that builds without error. The tests then change a single aspect, so that
  // a failure can be traced to that change.
  Handshake() {
    room.seed_name = "seed";
    room.tags = {intern("AP")};
    // Other Game is listed by the room but gets no package below, which must not make the build
    // fail.
    room.games = {intern("Zolvin 2"), intern("Other Game")};
    room.hint_cost = 10;
    room.location_check_points = 2;
    room.version = NetworkVersion{0, 6, 2, "Version"};
    connected.team = 0;
    connected.slot = 1;
    connected.players = {player(0, 1, "Player1"), player(0, 2, "Player2")};
    connected.slot_info = {{1, slot_of("Zolvin 2")}, {2, slot_of("Other Game")}};
    connected.missing_locations = {5};
    connected.checked_locations = {6};
    connected.hint_points = 3;
    packages.emplace(intern("Zolvin 2"), zolvin_package());
  }

  // Returns the result unopened so that the tests can look at the error as well as at the session.
  Result<ConnectedSession, ClientError> build() {
    return build_session_tables(detached_socket(), room, packages, connected, SignedDuration{});
  }
};

// A successful build gives a text that matches no expected error, so a fault that goes unnoticed
// fails the comparison.
std::string error_text(const Result<ConnectedSession, ClientError>& built) {
  return built ? std::string("built") : to_string(built.error());
}

// One edit to the valid handshake and the error it must cause, written without the common prefix
// that the test adds.
struct FailureCase {
  const char* name;
  std::function<void(Handshake&)> change;
  std::string text;
};

class SessionTablesFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SessionTablesFailure, EndsWithTheFirstFault) {
  Handshake handshake;
  GetParam().change(handshake);
  EXPECT_EQ(error_text(handshake.build()),
            "Archipelago server violated the expected protocol: " + GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SessionTablesFailure,
    ::testing::Values(
        FailureCase{"NoPlayers", [](Handshake& h) { h.connected.players.clear(); },
                    "Connected message includes no players"},
        FailureCase{"SlotMissingFromSlotInfo",
                    [](Handshake& h) { h.connected.players.push_back(player(0, 3, "P3")); },
                    "slot 3 is missing from Connected.slot_info"},
        FailureCase{"GroupBeforeItsMember",
                    [](Handshake& h) {
                      // Players are recorded in list order and a group's members must already be
                      // there. With the group put in front, slot 2 is not yet known when the group
                      // is resolved, although it follows in the list.
                      h.connected.slot_info[4] = slot_of("Other Game", {2});
                      h.connected.players.insert(h.connected.players.begin(),
                                                 player(0, 4, "Group"));
                    },
                    "missing player on slot 2, team 0"},
        FailureCase{"OwnPlayerNotListed", [](Handshake& h) { h.connected.slot = 9; },
                    "missing player on slot 9, team 0"},
        FailureCase{"OwnGameUnknown",
                    [](Handshake& h) { h.connected.slot_info[1] = slot_of("Lost Game"); },
                    "no data package provided for Lost Game"},
        FailureCase{"MissingLocationNotInPackage",
                    [](Handshake& h) { h.connected.missing_locations.push_back(99); },
                    "location 99 is missing Zolvin 2's data package"},
        FailureCase{"CheckedLocationNotInPackage",
                    [](Handshake& h) { h.connected.checked_locations.push_back(-7); },
                    "location -7 is missing Zolvin 2's data package"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(SessionTables, CopiesTheRoomAndTheSlot) {
  Handshake handshake;
  handshake.room.location_check_points = std::numeric_limits<std::uint64_t>::max();
  handshake.connected.slot_data = JsonObject{{"goal", 3}};
  auto built = handshake.build();
  ASSERT_TRUE(built) << built.error();
  const ConnectedSession& session = *built;
  EXPECT_EQ(session.seed_name, "seed");
  EXPECT_TRUE(name_set_contains(session.tags, intern("AP")));
  EXPECT_FALSE(name_set_contains(session.tags, intern("DeathLink")));
  EXPECT_EQ(session.slot_data, JsonValue(JsonObject{{"goal", 3}}));
  // The comparison covers the three numbers; the packet's fourth version field has no counterpart
  // here.
  EXPECT_EQ(session.server_version, (VersionNumber{0, 6, 2}));
  EXPECT_EQ(session.hint_cost, 10);
  EXPECT_EQ(session.hint_points, 3);
  // The room's unsigned count does not fit; it stops at the largest signed value.
  EXPECT_EQ(session.location_check_points, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(this_player(session)->name, intern("Player1"));
  EXPECT_EQ(this_player(session)->alias, "Player1 alias");
  EXPECT_EQ(this_player(session)->game, intern("Zolvin 2"));
  ASSERT_NE(session.own_game, nullptr);
  // The pointer must lead to the entry inside the session's own table, not to a copy, and must
  // still do so after the session was returned through the result.
  EXPECT_EQ(session.own_game, &session.games.at(intern("Zolvin 2")));
  EXPECT_TRUE(session.history.empty());
}

TEST(SessionTables, FillsServerPlayersForEveryTeamUpToTheHighest) {
  Handshake handshake;
  // Teams 0 and 2 only; slot 0 of team 0 is listed as a player and must be replaced.
  handshake.connected.players = {player(0, 1, "Player1"), player(2, 1, "Far"),
                                 player(0, 0, "Impostor")};
  // Without this entry the build would stop at slot 0 being missing from the slot info, before the
  // replacement could be seen.
  handshake.connected.slot_info[0] = slot_of("Zolvin 2");
  auto built = handshake.build();
  ASSERT_TRUE(built) << built.error();
  // Team 1 has no players at all but lies below the highest listed team, 2, so it gets a server
  // record too.
  for (std::uint32_t team : {0u, 1u, 2u}) {
    auto server = player_by_key(*built, team, 0);
    ASSERT_TRUE(server) << "team " << team;
    EXPECT_EQ((*server)->alias, "Archipelago");
    EXPECT_EQ((*server)->name, intern("Archipelago"));
    EXPECT_EQ((*server)->game, intern("Archipelago"));
    EXPECT_EQ((*server)->team, team);
  }
  // The filling ends at the highest listed team, so slot 0 of team 3 is an ordinary missing
  // player.
  EXPECT_EQ(to_string(player_by_key(*built, 3, 0).error()),
            "Archipelago server violated the expected protocol: missing player on slot 0, team 3");
}

TEST(SessionTables, ResolvesGroupsToTheSharedMemberRecords) {
  Handshake handshake;
  handshake.connected.players.push_back(player(0, 3, "Group"));
  // The members are given as 2, 1, the reverse of the player list, to show that the group keeps
  // the order of its slot info.
  handshake.connected.slot_info[3] = slot_of("Other Game", {2, 1});
  auto built = handshake.build();
  ASSERT_TRUE(built) << built.error();
  const PlayerPtr group = *player_by_key(*built, 0, 3);
  ASSERT_EQ(group->group_members.size(), 2u);
  // Pointers are compared: a group refers to the same records as the player table and does not
  // hold copies.
  EXPECT_EQ(group->group_members[0], *player_by_key(*built, 0, 2));
  EXPECT_EQ(group->group_members[1], this_player(*built));
}

TEST(SessionTables, KeepsEveryLocationOnceWithCheckedWinning) {
  Handshake handshake;
  // Location 5 is repeated and 6 appears in both lists. The result has each once, with 5 unchecked
  // and 6 checked, since having been checked outweighs being listed as missing.
  handshake.connected.missing_locations = {5, 6, 5};
  handshake.connected.checked_locations = {6, 6};
  auto built = handshake.build();
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->locations, (std::unordered_map<std::int64_t, bool>{{5, false}, {6, true}}));
  EXPECT_EQ(built->checked_locations, (std::unordered_set<std::int64_t>{6}));
}

TEST(SessionTables, RoomGamesWithoutPackageAnswerWithPlaceholdersSilently) {
  Handshake handshake;
  // The own game has no package: its locations cannot be checked against one and pass.
  handshake.packages.clear();
  handshake.connected.missing_locations = {17};
  // Created before the build, so that messages logged by the build and by the lookups are both
  // caught.
  testing::LogCapture log;
  auto built = handshake.build();
  ASSERT_TRUE(built) << built.error();
  const Game& own = *built->own_game;
  // A null index marks a game without a package. The game itself still exists, so own_game can be
  // used as usual.
  EXPECT_EQ(own.index(), nullptr);
  EXPECT_EQ(item_or_placeholder(own, 17), (Item{intern("<item #17>"), intern("Zolvin 2"), 17}));
  EXPECT_EQ(location_or_placeholder(own, 17),
            (Location{intern("<location #17>"), intern("Zolvin 2"), 17}));
  // The strict lookups, too, answer with a placeholder here: with no package there is nothing to
  // show that an id is wrong.
  EXPECT_EQ(*item_name(own, 17), item_or_placeholder(own, 17));
  EXPECT_EQ(*location_name(own, 17), location_or_placeholder(own, 17));
  EXPECT_TRUE(log.records().empty());
  EXPECT_TRUE(built->games.contains(intern("Other Game")));
}

TEST(SessionTables, MissingGamesAreTheChecksumsWithoutPackage) {
  const ChecksumMap checksums = {{intern("A"), "1"}, {intern("Zolvin 2"), "2"}, {intern("C"), "3"}};
  std::unordered_map<InternedString, GameData> packages;
  packages.emplace(intern("Zolvin 2"), zolvin_package());
  // Zolvin 2 is left out although its checksum, 2, differs from the package's own, so just the
  // presence of a package counts. The result is sorted because its order is not part of the check.
  auto missing = missing_games(checksums, packages);
  std::sort(missing.begin(), missing.end());
  EXPECT_EQ(missing, (std::vector<std::string>{"A", "C"}));
}

TEST(SessionTables, UnexpectedResponses) {
  // A complaint from the server about the client's packet keeps its own error and message,
  // whatever answer was expected; another packet is reported with both the received and the
  // expected name.
  EXPECT_EQ(unexpected_response_error(ServerMessage{InvalidPacket{"bad cmd"}}, "Connected"),
            ClientError{ClientError::InvalidPacket{"bad cmd"}});
  EXPECT_EQ(to_string(unexpected_response_error(ServerMessage{RoomInfo{}}, "Connected")),
            "Archipelago server violated the expected protocol: unexpected response RoomInfo, "
            "expected Connected");
}

}  // namespace
}  // namespace tide_link
