#pragma once
// Everything the session client knows about the room once the server has accepted our slot:
// who this slot is, the room's settings, every player and game of the multiworld, the
// received-item history and which of this slot's locations are checked. Built once per
// connection by build_session_tables; a new connection builds a new session.
//
// Threads: a session belongs to the thread that owns the client (the one polling its
// io_context); nothing here locks.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tide_link/client/client_error.h"
#include "tide_link/connection/socket.h"
#include "tide_link/data/game.h"
#include "tide_link/data/player.h"
#include "tide_link/data/resolved_item.h"
#include "tide_link/json/json_value.h"
#include "tide_link/protocol/connected.h"
#include "tide_link/protocol/data_storage_replies.h"
#include "tide_link/protocol/game_data.h"
#include "tide_link/protocol/permission.h"
#include "tide_link/protocol/room_info.h"
#include "tide_link/protocol/server_message.h"
#include "tide_link/result.h"
#include "tide_link/util/reply_slot.h"
#include "tide_link/util/signed_duration.h"

namespace tide_link {

struct PlayerKey {
  std::uint32_t team = 0;
  std::uint32_t slot = 0;
  friend bool operator==(PlayerKey, PlayerKey) = default;
};

struct PlayerKeyHash {
  std::size_t operator()(PlayerKey key) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{key.team} << 32) | key.slot);
  }
};

using PlayerTable = std::unordered_map<PlayerKey, PlayerPtr, PlayerKeyHash>;

// A version without its class text.
struct VersionNumber {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t build = 0;
  friend bool operator==(const VersionNumber&, const VersionNumber&) = default;
};

// The answer awaited for a LocationScouts: the scouted items, or why they could not be resolved.
using ScoutReply = Result<std::vector<ResolvedItem>, ClientError>;
// The answer awaited for a Get: the Retrieved packet, or the error that ended the wait.
using ReadReply = Result<Retrieved, ClientError>;

struct ConnectedSession {
  Socket socket;
  SignedDuration clock_offset;  // local time at RoomInfo minus the room's time
  std::string seed_name;
  std::vector<ReceivedItem> history;                   // in arrival order
  std::deque<ReplySender<ScoutReply>> pending_scouts;  // oldest first
  std::deque<ReplySender<ReadReply>> pending_reads;    // oldest first
  JsonValue slot_data;
  InternedSet tags;  // the room's tags
  GameTable games;
  PlayerTable players;
  // Every location of this slot, checked or not; its size is the slot's location count.
  std::unordered_map<std::int64_t, bool> locations;
  // The locations the server has reported checked.
  std::unordered_set<std::int64_t> checked_locations;
  // This slot's entry of `games`; valid while the session lives (the table never changes).
  const Game* own_game = nullptr;
  std::int64_t location_check_points = 0;  // hint points per checked location
  std::int64_t hint_points = 0;
  std::uint32_t team = 0;
  std::uint32_t slot = 0;
  VersionNumber server_version;
  VersionNumber generator_version;
  bool password = false;  // whether the room needs one
  PermissionMap permissions;
  std::uint8_t hint_cost = 0;  // percent
};

// Builds the session from the handshake's results; all inputs are consumed. `packages` holds
// every data package the handshake loaded from the cache or received. Fails with the Protocol
// error of the first fault found (no players; a player's slot missing from slot_info; a group
// listed before its member; the own player missing; no data package nor room game for the own
// game; a location id unknown to the own game's package); nothing built survives a failure.
//
// Afterwards every player's game is in `games` or is "Archipelago", slot 0 of every team from 0
// to the highest is the server player, and every id in `locations` resolves in `own_game`.
Result<ConnectedSession, ClientError> build_session_tables(
    Socket socket, RoomInfo room, std::unordered_map<InternedString, GameData> packages,
    Connected connected, SignedDuration clock_offset);

// The games named in RoomInfo.datapackage_checksums that `packages` lacks, in the checksum
// map's order: the packages the handshake must request.
std::vector<std::string> missing_games(
    const ChecksumMap& checksums, const std::unordered_map<InternedString, GameData>& packages);

bool name_set_contains(const InternedSet& set, InternedString name);

// The error for `message` arriving where the handshake awaited `expected`: an InvalidPacket
// becomes ClientError::InvalidPacket with its text, anything else Protocol UnexpectedResponse
// ("unexpected response {cmd}, expected {expected}").
ClientError unexpected_response_error(const ServerMessage& message, std::string_view expected);

// The player at (team, slot), or Protocol MissingPlayer naming that slot and team.
Result<PlayerPtr, ClientError> player_by_key(const ConnectedSession& session, std::uint32_t team,
                                             std::uint32_t slot);

// This client's own player. Present by construction; a missing entry stops the program with
// "no entry found for key".
const PlayerPtr& this_player(const ConnectedSession& session);

}  // namespace tide_link
