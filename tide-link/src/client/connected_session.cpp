/*
 * Checks the server's answers against each other and builds the lookup tables of a session from
 * them. build_session_tables makes the players first, then the games, then the locations of the
 * own game, and returns a protocol error at the first contradiction. Only after the checks is the
 * session assembled, so a ConnectedSession made here has its own player and its own game. The
 * remaining functions are small helpers for the handshake and lookups in a finished session;
 * this_player relies on what the build has checked.
 */
#include "tide_link/client/connected_session.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "tide_link/data/game_lookup.h"
#include "tide_link/util/saturating.h"

namespace tide_link {
namespace {

// Teams filled with server players without gaps; see build_player_table.
constexpr std::uint32_t kMaxFilledTeams = 65536;

ClientError protocol_error(ProtocolError::Variant error) {
  return ClientError{ClientError::Protocol{ProtocolError{std::move(error)}}};
}

VersionNumber version_number(const NetworkVersion& version) {
  return VersionNumber{version.major, version.minor, version.build};
}

// Steps 2 to 5: every player, then the server player of every team; the own player must be
// among them.
Result<PlayerTable, ClientError> build_player_table(const Connected& connected) {
  // At least one player is required, so the highest team found below comes from a real entry and
  // is not just the starting 0.
  if (connected.players.empty()) return Err(protocol_error(ProtocolError::NoPlayers{}));
  std::uint32_t highest_team = 0;
  for (const NetworkPlayer& player : connected.players) {
    highest_team = std::max(highest_team, player.team);
  }

  PlayerTable players;
  // Room for the listed players plus one server player per team: 3 players with highest team 1
  // reserve 3 + 1 + 1 = 5. The cap keeps a huge team number in the message from reserving billions
  // of places.
  players.reserve(connected.players.size() + std::min<std::size_t>(highest_team, kMaxFilledTeams) +
                  1);
  for (const NetworkPlayer& player : connected.players) {
    const auto slot_info = connected.slot_info.find(player.slot);
    if (slot_info == connected.slot_info.end()) {
      return Err(protocol_error(ProtocolError::MissingSlotInfo{player.slot}));
    }
    std::vector<PlayerPtr> members;
    members.reserve(slot_info->second.group_members.size());
    for (const std::uint32_t member : slot_info->second.group_members) {
      // Members are looked up among the players added so far, in the same team, so a group has to
      // come after its members in the list; a member not yet seen counts as missing.
      const auto found = players.find(PlayerKey{player.team, member});
      if (found == players.end()) {
        return Err(protocol_error(ProtocolError::MissingPlayer{member, player.team}));
      }
      members.push_back(found->second);
    }
    // A repeated team and slot replaces the earlier record, while a group built in between keeps
    // sharing the earlier one.
    players.insert_or_assign(
        PlayerKey{player.team, player.slot},
        std::make_shared<const Player>(Player{player.alias, std::move(members), player.name,
                                              slot_info->second.game, player.team, player.slot}));
  }
  // Every team from 0 to the highest gets its server player. A team number far beyond any real
  // room's would make that billions of records, so past kMaxFilledTeams only the teams that
  // have players get one.
  if (highest_team < kMaxFilledTeams) {
    // Highest team 1 gives server players to teams 0 and 1. They are written after the listed
    // players, so slot 0 ends up as the server player even if the list had an entry there.
    for (std::uint32_t team = 0; team <= highest_team; ++team) {
      players.insert_or_assign(PlayerKey{team, 0}, server_player(team));
    }
  } else {
    // Team 0 gets its server player here even if no listed player belongs to it, as it does in the
    // dense case.
    players.insert_or_assign(PlayerKey{0, 0}, server_player(0));
    for (const NetworkPlayer& player : connected.players) {
      players.insert_or_assign(PlayerKey{player.team, 0}, server_player(player.team));
    }
  }
  // this_player depends on this check: it aborts when the own player is absent.
  if (!players.contains(PlayerKey{connected.team, connected.slot})) {
    return Err(protocol_error(ProtocolError::MissingPlayer{connected.slot, connected.team}));
  }
  return players;
}

}  // namespace

Result<ConnectedSession, ClientError> build_session_tables(
    Socket socket, RoomInfo room, std::unordered_map<InternedString, GameData> packages,
    Connected connected, SignedDuration clock_offset) {
  auto players = build_player_table(connected);
  if (!players) return Err(std::move(players).error());

  GameTable games;
  games.reserve(packages.size() + room.games.size());
  merge_data_packages(packages, games);
  packages.clear();
  for (const InternedString name : room.games) {
    // A game without package data still gets an entry with its name, so an own game that the room
    // lists passes the lookup below even without a package.
    if (!games.contains(name)) games.emplace(name, Game{NameOnlyGame{name}});
  }

  const auto own_slot = connected.slot_info.find(connected.slot);
  if (own_slot == connected.slot_info.end()) {
    return Err(protocol_error(ProtocolError::MissingSlotInfo{connected.slot}));
  }
  const auto own_game = games.find(own_slot->second.game);
  if (own_game == games.end()) {
    return Err(protocol_error(ProtocolError::MissingDataPackage{own_slot->second.game}));
  }

  std::unordered_map<std::int64_t, bool> locations;
  locations.reserve(connected.missing_locations.size() + connected.checked_locations.size());
  std::unordered_set<std::int64_t> checked_locations;
  checked_locations.reserve(connected.checked_locations.size());
  // Missing ids go in first as false and checked ids then overwrite them with true, so an id in
  // both lists counts as checked: missing {1, 2} and checked {2} give 1 false and 2 true. An id
  // the own game does not know fails the whole build.
  for (const std::int64_t id : connected.missing_locations) {
    if (auto known = check_location_known(own_game->second, id); !known) {
      return Err(std::move(known).error());
    }
    locations.try_emplace(id, false);
  }
  for (const std::int64_t id : connected.checked_locations) {
    if (auto known = check_location_known(own_game->second, id); !known) {
      return Err(std::move(known).error());
    }
    locations.insert_or_assign(id, true);
    checked_locations.insert(id);
  }

  // Moving the table moves its nodes, not the games: the pointer stays valid.
  const Game* own = &own_game->second;
  // own_game points into the session's own games table, so the entry of the own game must not be
  // erased while the session is in use.
  return ConnectedSession{
      .socket = std::move(socket),
      .clock_offset = clock_offset,
      .seed_name = std::move(room.seed_name),
      .history = {},
      .pending_scouts = {},
      .pending_reads = {},
      .slot_data = std::move(connected.slot_data),
      .tags = std::move(room.tags),
      .games = std::move(games),
      .players = std::move(*players),
      .locations = std::move(locations),
      .checked_locations = std::move(checked_locations),
      .own_game = own,
      .location_check_points = saturating_to_i64(room.location_check_points),
      .hint_points = connected.hint_points,
      .team = connected.team,
      .slot = connected.slot,
      .server_version = version_number(room.version),
      .generator_version = version_number(room.generator_version),
      .password = room.password,
      .permissions = room.permissions,
      .hint_cost = room.hint_cost,
  };
}

std::vector<std::string> missing_games(
    const ChecksumMap& checksums, const std::unordered_map<InternedString, GameData>& packages) {
  std::vector<std::string> missing;
  for (const auto& [game, checksum] : checksums) {
    // The cache load leaves out a file whose checksum differs, so a game with an outdated file is
    // missing here just like one with no file.
    if (!packages.contains(game)) missing.push_back(game.str());
  }
  return missing;
}

bool name_set_contains(const InternedSet& set, InternedString name) { return set.contains(name); }

ClientError unexpected_response_error(const ServerMessage& message, std::string_view expected) {
  // An invalid packet is reported with its own text, which says more than the name of a message
  // that did not fit.
  if (const auto* invalid = std::get_if<InvalidPacket>(&message)) {
    return ClientError{ClientError::InvalidPacket{invalid->text}};
  }
  // The variant's index picks the command name, so kServerCommandNames must keep the order of
  // ServerMessage's alternatives.
  return protocol_error(ProtocolError::UnexpectedResponse{
      std::string(kServerCommandNames[message.index()]), std::string(expected)});
}

Result<PlayerPtr, ClientError> player_by_key(const ConnectedSession& session, std::uint32_t team,
                                             std::uint32_t slot) {
  const auto found = session.players.find(PlayerKey{team, slot});
  if (found == session.players.end()) {
    // An unknown key gives a protocol error, which ends_connection does not count as ending the
    // connection.
    return Err(protocol_error(ProtocolError::MissingPlayer{slot, team}));
  }
  return found->second;
}

// Returns a reference into the session's table, valid while that entry stays there. An absent own
// player breaks what build_player_table has checked, so it stops the program and is not returned
// as an error.
const PlayerPtr& this_player(const ConnectedSession& session) {
  const auto found = session.players.find(PlayerKey{session.team, session.slot});
  if (found == session.players.end()) {
    std::fputs("no entry found for key\n", stderr);
    std::abort();
  }
  return found->second;
}

}  // namespace tide_link
