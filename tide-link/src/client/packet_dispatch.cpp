/*
 * Turns what the socket delivers into client events while keeping the connected session up to
 * date. Each entry is either an error, which becomes an error event, or a server message, which is
 * switched on its command and passed to a handler. Handlers look up players and games in the
 * session, change it where the packet calls for that, and return an event or nothing. Replies to
 * scouts and reads go to the oldest waiting request instead of becoming events, so those queues
 * must stay in the order in which the requests were sent.
 */
#include "tide_link/client/packet_dispatch.h"

#include <type_traits>
#include <utility>

#include "tide_link/client/player_game.h"
#include "tide_link/data/game_lookup.h"
#include "tide_link/util/saturating.h"
#include "tide_link/util/signed_duration.h"

namespace tide_link {
namespace {

ClientEvent error_event(ClientError error) {
  return ClientEvent{ClientEvent::Error{std::move(error)}};
}

// Reports a reply that no request was waiting for. The command's numeric value indexes the name
// table, so that table must keep the order of the enum.
ClientEvent unrequested(ServerCommand command) {
  return error_event(protocol_failure(ProtocolError::UnrequestedResponse{
      std::string(kServerCommandNames[static_cast<std::size_t>(command)])}));
}

std::optional<ClientEvent> dispatch_received_items(ConnectedSession& session,
                                                   const ReceivedItems& packet) {
  // A batch at index 0 replaces the history. Clearing first also means that such a batch can't be
  // taken for a gap below, since 0 is not greater than 0.
  if (packet.index == 0) session.history.clear();
  // With 5 entries stored, a batch at index 5 continues the list, while one at index 7 shows that
  // entries 5 and 6 never arrived.
  if (packet.index > session.history.size()) {
    // A gap: ask for the whole list again; it comes back as a batch at index 0.
    auto sent = session.socket.send_message(ClientMessage{ClientMessage::Sync{}});
    if (!sent) return error_event(std::move(sent).error());
    return std::nullopt;
  }
  const PlayerPtr& own = this_player(session);
  // Entries are collected here first, so an unknown player or game in the middle of the batch
  // returns an error without appending half of it.
  std::vector<ReceivedItem> entries;
  entries.reserve(packet.items.size());
  for (std::size_t position = 0; position < packet.items.size(); ++position) {
    const NetworkItem& item = packet.items[position];
    auto sender = player_by_key(session, session.team, item.player);
    if (!sender) return error_event(std::move(sender).error());
    auto sender_game = player_game(session, **sender);
    if (!sender_game) return error_event(std::move(sender_game).error());
    // The item was found in the sender's world and belongs to ours, so the sender's game comes
    // first and our own second. A batch at index 5 with three items numbers them 5, 6 and 7.
    entries.push_back(ReceivedItem{
        resolve_network_item(item, std::move(*sender), own, **sender_game, *session.own_game),
        packet.index + position});
  }
  for (ReceivedItem& entry : entries) session.history.push_back(std::move(entry));
  return ClientEvent{ClientEvent::ReceivedItems{packet.index}};
}

std::optional<ClientEvent> dispatch_location_info(ConnectedSession& session,
                                                  const LocationInfo& packet) {
  const PlayerPtr& own = this_player(session);
  // A lambda, so that a failed lookup becomes the reply itself and reaches the code waiting for
  // the scout, not the event stream. The roles are the reverse of received items: the locations
  // are in our own world, and item.player is the one who receives.
  auto resolve = [&]() -> ScoutReply {
    std::vector<ResolvedItem> items;
    for (const NetworkItem& item : packet.locations) {
      auto receiver = player_by_key(session, session.team, item.player);
      if (!receiver) return Err(std::move(receiver).error());
      auto item_game = player_game(session, **receiver);
      if (!item_game) return Err(std::move(item_game).error());
      items.push_back(
          resolve_network_item(item, own, std::move(*receiver), *session.own_game, **item_game));
    }
    return items;
  };
  ScoutReply reply = resolve();
  // Checked before the reply is used: with nobody waiting, a lookup error is dropped and the
  // packet is reported as unrequested.
  if (session.pending_scouts.empty()) return unrequested(ServerCommand::LocationInfo);
  // Requests are matched by order alone. The slot leaves the queue before it is completed, so one
  // packet answers one request.
  ReplySender<ScoutReply> slot = std::move(session.pending_scouts.front());
  session.pending_scouts.pop_front();
  slot.complete(std::move(reply));
  return std::nullopt;
}

std::optional<ClientEvent> dispatch_room_update(ConnectedSession& session,
                                                const RoomUpdate& update) {
  // Everything that can fail is checked before the session changes.
  std::vector<Location> checked;
  if (update.checked_locations) {
    for (const std::int64_t id : *update.checked_locations) {
      auto location = location_name(*session.own_game, id);
      if (!location) {
        return error_event(
            protocol_failure(ProtocolError::MissingLocation{id, session.own_game->name()}));
      }
      checked.push_back(std::move(*location));
    }
  }
  std::vector<PlayerPtr> renamed;
  if (update.players) {
    for (const NetworkPlayer& network : *update.players) {
      auto stored = player_by_key(session, network.team, network.slot);
      if (!stored) return error_event(std::move(stored).error());
      // Players whose alias is unchanged are left out, so the Players change below lists only real
      // renames and may be empty.
      if ((*stored)->alias == network.alias) continue;
      // The stored player is shared, so a copy is renamed. Whoever holds the old pointer keeps
      // seeing the old alias.
      auto fresh = std::make_shared<Player>(**stored);
      fresh->alias = network.alias;
      renamed.push_back(std::move(fresh));
    }
  }

  // From here on the session is modified. Tags, permissions, hint cost, points and players report
  // the value before the update, while the session holds the new one. An update with none of these
  // fields still yields an event, with an empty list.
  std::vector<RoomChange> changes;
  if (update.tags) {
    changes.push_back(RoomChange{RoomChange::Tags{std::exchange(session.tags, *update.tags)}});
  }
  if (update.permissions) {
    changes.push_back(RoomChange{
        RoomChange::Permissions{std::exchange(session.permissions, *update.permissions)}});
  }
  if (update.hint_cost || update.location_check_points) {
    // Must be computed before the cost is overwritten and before new locations are added below.
    // The cost is a percentage of the location count, rounded down: 10 with 55 locations gives 5
    // points.
    const std::uint64_t previous_points =
        std::uint64_t{session.hint_cost} * session.locations.size() / 100;
    changes.push_back(
        RoomChange{RoomChange::HintCost{previous_points, session.location_check_points}});
    if (update.hint_cost) session.hint_cost = *update.hint_cost;
    if (update.location_check_points) {
      session.location_check_points = saturating_to_i64(*update.location_check_points);
    }
  }
  if (update.hint_points) {
    changes.push_back(RoomChange{
        RoomChange::HintPoints{std::exchange(session.hint_points, *update.hint_points)}});
  }
  if (update.players) {
    std::vector<PlayerPtr> previous;
    for (PlayerPtr& player : renamed) {
      // The key is read in a statement of its own, before the pointer is moved into the map.
      PlayerPtr& entry = session.players[PlayerKey{player->team, player->slot}];
      previous.push_back(std::exchange(entry, std::move(player)));
    }
    changes.push_back(RoomChange{RoomChange::Players{std::move(previous)}});
  }
  if (update.checked_locations) {
    std::vector<Location> newly_checked;
    for (Location& location : checked) {
      session.checked_locations.insert(location.id);
      // An id the game knows but the slot's list lacks gets an entry, so that it counts as
      // checked like the others.
      bool& entry = session.locations[location.id];
      // The exchange marks the location and yields its earlier state, so one already checked, or
      // listed twice in this update, is reported at most once.
      if (!std::exchange(entry, true)) newly_checked.push_back(std::move(location));
    }
    changes.push_back(RoomChange{RoomChange::CheckedLocations{std::move(newly_checked)}});
  }
  return ClientEvent{ClientEvent::RoomChanged{std::move(changes)}};
}

std::optional<ClientEvent> dispatch_bounced(const ConnectedSession& session, Bounce bounce) {
  if (const DeathLink* death = bounce.death_link()) {
    // The event carries the time twice, first shifted by the session's clock offset and then as
    // sent. Absent tags become an empty set here, whereas a plain bounce passes the optional
    // through.
    return ClientEvent{ClientEvent::DeathLink{
        death->source, death->cause, std::move(bounce.games), std::move(bounce.slots),
        bounce.tags.value_or(StringSet{}), apply_signed_duration(death->time, session.clock_offset),
        death->time}};
  }
  auto& plain = std::get<BounceData>(bounce.payload);
  return ClientEvent{ClientEvent::Bounced{std::move(plain.data), std::move(bounce.games),
                                          std::move(bounce.slots), std::move(bounce.tags)}};
}

std::optional<ClientEvent> dispatch_retrieved(ConnectedSession& session, Retrieved retrieved) {
  // Same first-in, first-out matching as for scouts, but the packet is handed over as it is, with
  // no lookups that could fail.
  if (session.pending_reads.empty()) return unrequested(ServerCommand::Retrieved);
  ReplySender<ReadReply> slot = std::move(session.pending_reads.front());
  session.pending_reads.pop_front();
  slot.complete(ReadReply(std::move(retrieved)));
  return std::nullopt;
}

std::optional<ClientEvent> dispatch_set_reply(const ConnectedSession& session, SetReply reply) {
  // Stays null when the reply names no slot, so readers of the event must test it. A slot that is
  // named but unknown is an error instead.
  PlayerPtr player;
  if (reply.slot) {
    auto found = player_by_key(session, session.team, *reply.slot);
    if (!found) return error_event(std::move(found).error());
    player = std::move(*found);
  }
  return ClientEvent{ClientEvent::SetReply{std::move(reply.key), std::move(reply.value),
                                           std::move(reply.original_value).value_or(JsonValue{}),
                                           std::move(player)}};
}

std::optional<ClientEvent> dispatch_packet(ConnectedSession& session, ServerMessage message) {
  // Read before any handler moves from the message. The std::get calls below rely on it naming the
  // alternative that is held, and would throw otherwise.
  const ServerCommand command = command_of(message);
  switch (command) {
    case ServerCommand::RoomInfo:
    case ServerCommand::ConnectionRefused:
    case ServerCommand::Connected:
    case ServerCommand::DataPackage:
      // Answers to requests only the handshake makes.
      return unrequested(command);
    case ServerCommand::ReceivedItems:
      return dispatch_received_items(session, std::get<ReceivedItems>(message));
    case ServerCommand::LocationInfo:
      return dispatch_location_info(session, std::get<LocationInfo>(message));
    case ServerCommand::RoomUpdate:
      return dispatch_room_update(session, std::get<RoomUpdate>(message));
    case ServerCommand::Print:
      return ClientEvent{
          ClientEvent::Print{plain_print(std::move(std::get<PlainPrint>(message).text))}};
    case ServerCommand::PrintJSON: {
      auto print = resolve_print_json(std::get<NetworkPrint>(message), session);
      if (!print) return error_event(std::move(print).error());
      return ClientEvent{ClientEvent::Print{std::move(*print)}};
    }
    case ServerCommand::Bounced:
      return dispatch_bounced(session, std::move(std::get<Bounce>(message)));
    case ServerCommand::InvalidPacket:
      return error_event(ClientError{
          ClientError::InvalidPacket{std::move(std::get<InvalidPacket>(message).text)}});
    case ServerCommand::Retrieved:
      return dispatch_retrieved(session, std::move(std::get<Retrieved>(message)));
    case ServerCommand::SetReply:
      return dispatch_set_reply(session, std::move(std::get<SetReply>(message)));
  }
  // Every case above returns, so this is reached only for a command value that has no case.
  return std::nullopt;
}

}  // namespace

std::optional<ClientEvent> dispatch_server_message(ConnectedSession& session, SocketEntry entry) {
  if (auto* error = std::get_if<ClientError>(&entry)) return error_event(std::move(*error));
  return dispatch_packet(session, std::move(std::get<ServerMessage>(entry)));
}

std::vector<ClientEvent> dispatch_queued_messages(ConnectedSession& session,
                                                  std::deque<SocketEntry> entries) {
  std::vector<ClientEvent> events;
  events.reserve(entries.size());
  // Entries are handled in arrival order, since later packets depend on session changes made by
  // earlier ones. An error becomes one more event and does not stop the loop.
  for (SocketEntry& entry : entries) {
    if (auto event = dispatch_server_message(session, std::move(entry))) {
      events.push_back(std::move(*event));
    }
  }
  return events;
}

}  // namespace tide_link
