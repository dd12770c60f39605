// Dispatch of received packets into session changes and client events.
#include "tide_link/client/packet_dispatch.h"

#include <gtest/gtest.h>

#include "live_session.h"
#include "tide_link/client/client_requests.h"
#include "tide_link/util/signed_duration.h"

namespace tide_link {
namespace {

// Common start of the protocol error texts; the tests append the specific fault and compare the
// whole string, so a change of wording shows up here.
constexpr const char* kProtocol = "Archipelago server violated the expected protocol: ";

// Wraps the message as an entry read from the socket, so a test can feed any packet without the
// server sending it. The session is changed in place.
std::optional<ClientEvent> dispatch(ConnectedSession& session, ServerMessage message) {
  return dispatch_server_message(session, SocketEntry(std::move(message)));
}

// Gives a fixed text when there is no event or it is not an error, so a comparison with an
// expected error fails readably instead of throwing.
std::string error_text(const std::optional<ClientEvent>& event) {
  if (!event) return "no event";
  const auto* error = std::get_if<ClientEvent::Error>(&event->value);
  return error ? to_string(error->error) : "not an error";
}

// Items from Player2 ("Other Game", no package) at locations 100 + position.
ReceivedItems batch(std::uint64_t index, std::size_t count, std::int64_t first_item = 77) {
  // The items share one id and differ by location: batch(7, 2) has index 7 and item 77 at
  // locations 100 and 101.
  ReceivedItems packet{index, {}};
  for (std::size_t i = 0; i < count; ++i) {
    packet.items.push_back(NetworkItem{first_item, 100 + static_cast<std::int64_t>(i), 2, 0});
  }
  return packet;
}

// Uses a live socket because some packets make the client send a request, which can be seen only
// at the server.
class DispatchTest : public test::LiveSession {
 protected:
  // Sends a marker chat line and returns what the server got after its first `before` texts and
  // before the marker.
  std::vector<std::string> sent_before_marker(ConnectedSession& session, std::size_t before) {
    // Messages on one connection arrive in the order sent, so once the marker is there, whatever
    // dispatch queued before it has arrived too. This is what lets a test prove that nothing was
    // sent, without waiting for a fixed time.
    EXPECT_TRUE(session.socket.send_message(ClientMessage{ClientMessage::Say{"marker"}}));
    std::vector<std::string> texts;
    EXPECT_TRUE(driver.run_until([&] {
      texts = server.received_texts();
      return !texts.empty() && texts.back().find("marker") != std::string::npos;
    }));
    // Keeps the erase below in range: past this point there are at least before + 1 texts, so
    // before of them remain after the marker is dropped. With before = 1 and the texts login,
    // Sync, marker, the result is Sync.
    if (texts.size() <= before) return {};
    texts.pop_back();
    texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(before));
    return texts;
  }
};

// One packet for a history holding indices 0 to 4. When event is false, the test accepts either no
// event or an error.
struct ItemsCase {
  const char* name;
  ReceivedItems packet;
  bool event;                          // whether ReceivedItems is emitted
  bool sync_sent;                      // whether the client asked for the whole list
  std::vector<std::uint64_t> indices;  // the history's indices afterwards
};

class ReceivedItemsIndex : public DispatchTest, public ::testing::WithParamInterface<ItemsCase> {};

TEST_P(ReceivedItemsIndex, OnAHistoryOfFive) {
  ConnectedSession session = open_session();
  // Fills indices 0 to 4, so the next index in sequence is 5; the cases are chosen around that
  // number.
  ASSERT_TRUE(dispatch(session, batch(0, 5)));
  ASSERT_EQ(session.history.size(), 5u);

  // Counted before the packet under test is dispatched, so that earlier texts are not mistaken for
  // its answer.
  const std::size_t before = server.received_texts().size();
  const auto event = dispatch(session, GetParam().packet);
  if (GetParam().event) {
    ASSERT_TRUE(event);
    const auto* received = std::get_if<ClientEvent::ReceivedItems>(&event->value);
    ASSERT_NE(received, nullptr) << error_text(event);
    EXPECT_EQ(received->index, GetParam().packet.index);
  } else if (event) {
    EXPECT_TRUE(std::holds_alternative<ClientEvent::Error>(event->value));
  }
  // The indices are compared rather than the size, which tells a replaced history from an extended
  // one and shows the numbers given to late items.
  std::vector<std::uint64_t> indices;
  for (const ReceivedItem& entry : session.history) indices.push_back(entry.index);
  EXPECT_EQ(indices, GetParam().indices);
  const std::vector<std::string> sent = sent_before_marker(session, before);
  // Compares the complete list, so a second Sync or any other extra message fails the case as
  // well.
  EXPECT_EQ(sent, GetParam().sync_sent ? std::vector<std::string>{R"([{"cmd":"Sync"}])"}
                                       : std::vector<std::string>{});
}

// The index 5 is in sequence and the first item is valid; just the second names slot 9, which the
// room lacks. An unchanged history then shows that a batch is added whole or not at all.
ReceivedItems with_unknown_sender() {
  ReceivedItems packet = batch(5, 2);
  packet.items[1].player = 9;
  return packet;
}

// Against the next index 5: 0 starts over, 7 leaves a gap at 5 and 6 and so triggers a Sync, 5
// continues, and 3 is appended as 3 and 4 although those indices are already present.
INSTANTIATE_TEST_SUITE_P(
    Indices, ReceivedItemsIndex,
    ::testing::Values(
        ItemsCase{"ZeroReplacesTheHistory", batch(0, 3), true, false, {0, 1, 2}},
        ItemsCase{"GapAsksForTheWholeList", batch(7, 2), false, true, {0, 1, 2, 3, 4}},
        ItemsCase{"EqualIndexAppends", batch(5, 2), true, false, {0, 1, 2, 3, 4, 5, 6}},
        ItemsCase{
            "OlderIndexAppendsWithItsOwnIndices", batch(3, 2), true, false, {0, 1, 2, 3, 4, 3, 4}},
        ItemsCase{"BadItemAppendsNothing", with_unknown_sender(), false, false, {0, 1, 2, 3, 4}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(DispatchTest, ReceivedItemsResolveNamesAndPlaceholders) {
  ConnectedSession session = open_session();
  ReceivedItems packet{
      0, {NetworkItem{77, 100, 2, 1}, NetworkItem{99, -2, 0, 0}, NetworkItem{78, 5, 9, 0}}};
  packet.items.pop_back();
  ASSERT_TRUE(dispatch(session, packet));
  ASSERT_EQ(session.history.size(), 2u);
  // The item is named in the own game; the location in the sender's, which has no package.
  EXPECT_EQ(session.history[0].item.item.name, intern("Sword"));
  EXPECT_EQ(session.history[0].item.location.name, intern("<location #100>"));
  EXPECT_EQ(session.history[0].item.location.id, 100);
  EXPECT_EQ(session.history[0].item.sender->slot, 2u);
  EXPECT_EQ(session.history[0].item.receiver->slot, 1u);
  // An id unknown to the package gets a placeholder and the batch is still accepted, unlike an
  // unknown sender, which rejects it.
  EXPECT_EQ(session.history[1].item.item.name, intern("<item #99>"));
  // Location -2 sent by slot 0 belongs to the server itself and resolves to a fixed name, not to a
  // placeholder.
  EXPECT_EQ(session.history[1].item.location.name, intern("Server"));
  EXPECT_EQ(session.history[1].item.location.game, intern("Archipelago"));
}

TEST_F(DispatchTest, RoomUpdateRecordsEveryChangeWithItsPreviousValue) {
  ConnectedSession session = open_session();
  ASSERT_TRUE(dispatch(session, batch(0, 1)));
  // Keeps the record from before the update, so that its identity can be checked later and not
  // just its contents.
  const PlayerPtr old_player2 = session.players.at(PlayerKey{0, 2});

  RoomUpdate update;
  update.tags = InternedSet{intern("Racing")};
  update.permissions = PermissionMap{Permission::Enabled, Permission::Goal, Permission::Auto};
  update.location_check_points = 4;
  update.hint_points = 10;
  update.players = {NetworkPlayer{0, 1, "Player1 alias", intern("Player1")},
                    NetworkPlayer{0, 2, "Renamed", intern("Player2")}};
  update.checked_locations = {6, 5};
  const auto event = dispatch(session, update);
  ASSERT_TRUE(event);
  const auto* changed = std::get_if<ClientEvent::RoomChanged>(&event->value);
  ASSERT_NE(changed, nullptr) << error_text(event);
  // The changes come in a fixed order, which the checks below rely on by position: tags,
  // permissions, hint cost, hint points, players, checked locations.
  ASSERT_EQ(changed->changes.size(), 6u);

  const auto& tags = std::get<RoomChange::Tags>(changed->changes[0].kind);
  EXPECT_TRUE(name_set_contains(tags.previous, intern("AP")));
  EXPECT_TRUE(name_set_contains(session.tags, intern("Racing")));
  EXPECT_EQ(std::get<RoomChange::Permissions>(changed->changes[1].kind).previous, PermissionMap{});
  EXPECT_EQ(session.permissions.collect, Permission::Goal);
  // 50 % of the slot's two locations.
  const auto& cost = std::get<RoomChange::HintCost>(changed->changes[2].kind);
  EXPECT_EQ(cost.previous_points, 1u);
  EXPECT_EQ(cost.previous_location_check_points, 2);
  EXPECT_EQ(session.location_check_points, 4);
  // The percentage was not in the update and stays as it was; the change of points per check from
  // 2 to 4 is enough to report a hint cost change.
  EXPECT_EQ(session.hint_cost, 50);
  EXPECT_EQ(std::get<RoomChange::HintPoints>(changed->changes[3].kind).previous, 3);
  EXPECT_EQ(session.hint_points, 10);

  const auto& players = std::get<RoomChange::Players>(changed->changes[4].kind);
  // Both players were sent, but Player1 has the alias it had before, so only the renamed one is
  // listed.
  ASSERT_EQ(players.previous.size(), 1u);
  // Compares pointers: the event hands out the old record itself. A rename puts a new record in
  // the table instead of editing the shared one, which the history still refers to.
  EXPECT_EQ(players.previous[0], old_player2);
  EXPECT_EQ(session.players.at(PlayerKey{0, 2})->alias, "Renamed");
  // What was made before the rename keeps the old record.
  EXPECT_EQ(session.history[0].item.sender->alias, "Player2 alias");
  // Location 6 was already checked in the fixture, so 5 is the one reported.
  EXPECT_EQ(std::get<RoomChange::CheckedLocations>(changed->changes[5].kind).locations.size(), 1u);
}

TEST_F(DispatchTest, RoomUpdateReportsOnlyNewlyCheckedLocations) {
  ConnectedSession session = open_session();
  RoomUpdate update;
  update.checked_locations = {6, 5};
  const auto event = dispatch(session, update);
  ASSERT_TRUE(event);
  const auto& changes = std::get<ClientEvent::RoomChanged>(event->value).changes;
  ASSERT_EQ(changes.size(), 1u);
  const auto& checked = std::get<RoomChange::CheckedLocations>(changes[0].kind);
  ASSERT_EQ(checked.locations.size(), 1u);
  EXPECT_EQ(checked.locations[0].name, intern("Cave"));
  EXPECT_TRUE(session.checked_locations.contains(5));
  EXPECT_TRUE(session.checked_locations.contains(6));
  // The checked state is held twice, in the checked set and as the flag in the location table;
  // both must be updated together.
  EXPECT_TRUE(session.locations.at(5));

  // An update without any fields still yields an event, with an empty list of changes.
  const auto empty = dispatch(session, RoomUpdate{});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(std::get<ClientEvent::RoomChanged>(empty->value).changes.empty());
}

TEST_F(DispatchTest, RoomUpdateWithAnUnknownIdChangesNothing) {
  ConnectedSession session = open_session();
  RoomUpdate update;
  update.tags = InternedSet{intern("Racing")};
  update.hint_points = 99;
  update.checked_locations = {5, 42};
  // Tags, hint points and location 5 are all valid; 42 is the fault. The checks that follow show
  // that the whole update is validated before any of it is applied.
  EXPECT_EQ(error_text(dispatch(session, update)),
            std::string(kProtocol) + "location 42 is missing Zolvin 2's data package");
  EXPECT_TRUE(name_set_contains(session.tags, intern("AP")));
  EXPECT_EQ(session.hint_points, 3);
  EXPECT_FALSE(session.locations.at(5));

  RoomUpdate unknown_player;
  unknown_player.hint_points = 99;
  unknown_player.players = {NetworkPlayer{0, 8, "x", intern("x")}};
  // The same rule for players: a bad player entry must also keep the valid hint points from being
  // stored.
  EXPECT_EQ(error_text(dispatch(session, unknown_player)),
            std::string(kProtocol) + "missing player on slot 8, team 0");
  EXPECT_EQ(session.hint_points, 3);
}

TEST_F(DispatchTest, DeathLinkIsMovedOntoTheLocalClock) {
  ConnectedSession session = open_session();
  const TimePoint sent{kUnixEpochTicks + 1'000'000'000};
  Bounce bounce;
  bounce.tags = StringSet{"DeathLink"};
  bounce.payload = DeathLink{sent, "fell", "Player2"};
  // Local time is the sent time plus the offset, so both signs are tried. An offset of 3 moves it
  // by 30,000,000 ticks, forward or back, while the sent time is passed on unchanged.
  for (const bool negative : {false, true}) {
    session.clock_offset = SignedDuration{negative, 3, 0};
    const auto event = dispatch(session, bounce);
    ASSERT_TRUE(event);
    const auto& death = std::get<ClientEvent::DeathLink>(event->value);
    EXPECT_EQ(death.time, sent);
    EXPECT_EQ(death.local_time.ticks, sent.ticks + (negative ? -30'000'000 : 30'000'000));
    EXPECT_EQ(death.source, "Player2");
    EXPECT_EQ(death.cause, "fell");
    EXPECT_TRUE(death.tags.contains("DeathLink"));
  }

  // A bounce that is not a death link keeps its raw data, and tags that were not sent stay absent
  // rather than becoming an empty set.
  Bounce plain;
  plain.payload = BounceData{JsonValue(3)};
  plain.slots = SlotSet{1};
  const auto event = dispatch(session, plain);
  ASSERT_TRUE(event);
  const auto& bounced = std::get<ClientEvent::Bounced>(event->value);
  EXPECT_EQ(bounced.data, JsonValue(3));
  EXPECT_EQ(bounced.slots, SlotSet{1});
  EXPECT_FALSE(bounced.tags);
}

TEST_F(DispatchTest, AnswersNobodyAskedForAreErrors) {
  ConnectedSession session = open_session();
  // The new session has no request waiting, so each of these answers is unexpected and the error
  // names the packet.
  for (auto [message, name] :
       std::vector<std::pair<ServerMessage, std::string>>{{Connected{}, "Connected"},
                                                          {RoomInfo{}, "RoomInfo"},
                                                          {Retrieved{}, "Retrieved"},
                                                          {LocationInfo{}, "LocationInfo"}}) {
    EXPECT_EQ(error_text(dispatch(session, message)),
              std::string(kProtocol) + "server sent " + name + " response that we didn't request");
  }
  // The server reporting a bad packet from the client is not a protocol violation by the server,
  // so this text lacks the common prefix.
  EXPECT_EQ(error_text(dispatch(session, InvalidPacket{"bad cmd"})),
            "client sent invalid packet: bad cmd");
}

TEST_F(DispatchTest, SetReplyNamesItsPlayerInTheOwnTeam) {
  ConnectedSession session = open_session();
  // The reply carries a slot but no team, so the player is looked up in the session's own team.
  // The missing original value becomes a default JsonValue.
  const auto found = dispatch(session, SetReply{"k", JsonValue(1), std::nullopt, 2});
  ASSERT_TRUE(found);
  const auto& reply = std::get<ClientEvent::SetReply>(found->value);
  EXPECT_EQ(reply.player->alias, "Player2 alias");
  EXPECT_EQ(reply.original_value, JsonValue{});
  // Slot 3 exists, but in team 1, so the lookup in team 0 fails.
  EXPECT_EQ(error_text(dispatch(session, SetReply{"k", JsonValue(1), std::nullopt, 3})),
            std::string(kProtocol) + "missing player on slot 3, team 0");
}

TEST_F(DispatchTest, QueuedEntriesKeepEveryEventInOrder) {
  ConnectedSession session = open_session();
  std::deque<SocketEntry> entries;
  // The error is put first to show that it does not stop the queue: the two entries after it still
  // produce their events.
  entries.emplace_back(ClientError{ClientError::Ended{}});
  entries.emplace_back(ServerMessage(PlainPrint{"hello"}));
  entries.emplace_back(ServerMessage(batch(0, 1)));
  const auto events = dispatch_queued_messages(session, std::move(entries));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<ClientEvent::Error>(events[0].value));
  EXPECT_EQ(render_rich_text(std::get<ClientEvent::Print>(events[1].value).print.data()), "hello");
  EXPECT_EQ(std::get<ClientEvent::ReceivedItems>(events[2].value).index, 0u);
}

}  // namespace
}  // namespace tide_link
