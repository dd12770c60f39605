/*
 * Answers a client's frames as a scripted game server would: the server's handlers parse a frame,
 * `answer` turns each packet into reply packets, and `on_text` sends them. The script, item lists,
 * checked locations, sessions and records sit in one State, shared by the handlers and the room's
 * public methods under one mutex. Packets are built while the mutex is held and sent after it is
 * released. A Connect must be accepted first: it creates the session that item, location and chat
 * packets are answered from. Changes raise a version counter, which `wait_until` uses to recheck a
 * test's condition.
 */
#include "archipelago_scripted_room/scripted_room.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "tide_link/json/json_reader.h"
#include "tide_link/json/json_writer.h"

namespace archipelago_scripted_room {

using archipelago_test_server::Connection;
using tide_link::JsonArray;
using tide_link::JsonObject;
using tide_link::JsonValue;
using tide_link::NetworkItem;

namespace {

// Frames are arrays of packets, so a single packet goes out as a one-element array.
std::string frame_of(const JsonValue& packet) {
  std::string text = "[";
  tide_link::json_write_value(text, packet);
  text += "]";
  return text;
}

JsonValue version_object(int major, int minor, int build) {
  return JsonObject{{"major", major}, {"minor", minor}, {"build", build}, {"class", "Version"}};
}

JsonValue string_list(const std::vector<std::string>& texts) {
  JsonArray list;
  for (const auto& text : texts) list.emplace_back(text);
  return list;
}

JsonValue id_list(const std::vector<std::int64_t>& ids) {
  JsonArray list;
  for (const auto id : ids) list.emplace_back(id);
  return list;
}

// Members are gathered in the map's own iteration order, which need not be the order of the names,
// hence `from_unsorted`.
JsonValue name_map(const tide_link::NameToIdMap& names) {
  std::vector<JsonObject::Member> members;
  for (const auto& [name, id] : names) members.emplace_back(name.str(), JsonValue(id));
  return JsonObject::from_unsorted(std::move(members));
}

JsonValue item_object(const NetworkItem& item) {
  return JsonObject{{"item", item.item},
                    {"location", item.location},
                    {"player", item.player},
                    {"flags", item.flags},
                    {"class", "NetworkItem"}};
}

// A "cmd" already in `body` is overwritten, so the argument decides.
JsonValue packet(std::string_view cmd, JsonObject body) {
  body.insert_or_assign("cmd", JsonValue(cmd));
  return body;
}

// `original_cmd` is empty when the faulty input had no readable command.
JsonValue invalid_packet(std::string_view original_cmd, std::string text) {
  return packet("InvalidPacket", JsonObject{{"type", "arguments"},
                                            {"original_cmd", JsonValue(original_cmd)},
                                            {"text", std::move(text)}});
}

// Null both for an absent member and for one that is not a string, so callers treat JSON null like
// a missing value. The pointer leads into `object` and must not outlive it.
const std::string* string_member(const JsonValue& object, std::string_view key) {
  const JsonValue* value = object.find(key);
  return value ? value->if_string() : nullptr;
}

// An integer may be held as unsigned or as signed, so both forms are tried. An unsigned value
// above INT64_MAX gives nothing instead of wrapping to a negative number, and so does a value held
// in neither form.
std::optional<std::int64_t> integer_member(const JsonValue& object, std::string_view key) {
  const JsonValue* value = object.find(key);
  if (value == nullptr) return std::nullopt;
  if (const auto* u = value->if_unsigned()) {
    return *u > static_cast<std::uint64_t>(INT64_MAX)
               ? std::nullopt
               : std::optional(static_cast<std::int64_t>(*u));
  }
  if (const auto* i = value->if_signed()) return *i;
  return std::nullopt;
}

// Works on any list of strings: the Connect's tags and the games of a GetDataPackage alike.
// Something other than an array contains nothing.
bool has_tag(const JsonValue& tags, std::string_view tag) {
  const JsonArray* list = tags.if_array();
  if (list == nullptr) return false;
  return std::any_of(list->begin(), list->end(), [&](const JsonValue& value) {
    const std::string* text = value.if_string();
    return text && *text == tag;
  });
}

// Whether an item reaches a client that asked for `items_handling`.
bool wanted(const NetworkItem& item, std::uint32_t own_slot, std::int64_t items_handling) {
  // Starting inventory is tested first, so that its bit decides whoever the sender is. With
  // items_handling 5 (0b101), an item at location -2 passes, one from the own slot elsewhere does
  // not, and one from another slot does.
  if (item.location == -2) return (items_handling & 0b100) != 0;
  if (item.player == own_slot) return (items_handling & 0b010) != 0;
  return (items_handling & 0b001) != 0;
}

}  // namespace

// Held by shared pointer, by the room and by both handlers. `on_open` and `on_text` lock the mutex
// themselves; the other methods expect the caller to hold it and must not lock it again.
struct ScriptedRoom::State {
  // What an accepted Connect settled for one connection. `items_handling` has been checked to lie
  // from 0 to 7 by then.
  struct Session {
    std::uint32_t slot = 0;
    std::uint32_t team = 0;
    std::int64_t items_handling = 0;
  };

  // Guards all the members below. It is released before anything is sent.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  // Raised at each change that waiters should look at. Comparing it with an earlier reading shows
  // a change that came before the wait began.
  std::uint64_t version = 0;

  RoomScript script;
  // Unfiltered: items a session did not ask for stay in the list and are left out only when a
  // packet is built.
  std::map<std::uint32_t, std::vector<NetworkItem>> items;  // each slot's full list
  std::map<std::uint32_t, std::set<std::int64_t>> checked;  // each slot's checked locations
  std::map<const Connection*, Session> sessions;            // connections past Connect
  // Serves only as a key into `sessions` and is never dereferenced, so it may keep the address of
  // a connection that has gone.
  const Connection* newest = nullptr;

  std::vector<JsonValue> connects;
  std::vector<std::string> commands;
  std::vector<std::int64_t> location_checks;
  std::vector<std::int64_t> status_updates;
  std::vector<std::string> said;
  std::vector<std::vector<std::string>> data_package_requests;

  // Called with the mutex held, so a waiter cannot miss the change between testing the version and
  // going to sleep.
  void bump() {
    ++version;
    changed.notify_all();
  }

  // The pointer leads into `script.slots`, which does not change once the room is built. The first
  // slot of that name wins.
  const RoomSlot* slot_named(const std::string& name) const {
    for (const auto& slot : script.slots) {
      if (slot.name == name) return &slot;
    }
    return nullptr;
  }
  const RoomSlot* slot_numbered(std::uint32_t number) const {
    for (const auto& slot : script.slots) {
      if (slot.slot == number) return &slot;
    }
    return nullptr;
  }

  // The slot's items that the session wants, from position `from` of its full list on, and the
  // index the first of them has in the session's own list.
  std::pair<std::uint64_t, JsonArray> items_for(const Session& session, std::size_t from) const {
    // `at` throws for a slot without a list. The constructor makes one for every scripted slot,
    // even an empty one, so a session's slot has its entry.
    const auto& all = items.at(session.slot);
    std::uint64_t index = 0;
    JsonArray chosen;
    for (std::size_t i = 0; i < all.size(); ++i) {
      // Unwanted items take up no index, because the client counts only what it receives. If the
      // items at positions 0, 2 and 3 are wanted and `from` is 2, the index is 1 and the last two
      // are chosen.
      if (!wanted(all[i], session.slot, session.items_handling)) continue;
      if (i < from) {
        ++index;
      } else {
        chosen.push_back(item_object(all[i]));
      }
    }
    return {index, std::move(chosen)};
  }

  JsonValue room_info() const {
    // The set lists a game once even if it is named by a slot, a package and `extra_games`. Only
    // games with a package get a checksum below.
    std::set<std::string> games(script.extra_games.begin(), script.extra_games.end());
    for (const auto& slot : script.slots) games.insert(slot.game);
    for (const auto& [game, data] : script.data_packages) games.insert(game);
    JsonObject checksums;
    for (const auto& [game, data] : script.data_packages) {
      checksums.insert_or_assign(game, data.checksum);
    }
    return packet(
        "RoomInfo",
        JsonObject{{"version", version_object(0, 6, 2)},
                   {"generator_version", version_object(0, 6, 2)},
                   {"tags", string_list(script.tags)},
                   {"password", script.password.has_value()},
                   {"permissions", JsonObject{{"release", 2}, {"collect", 2}, {"remaining", 2}}},
                   {"hint_cost", script.hint_cost},
                   {"location_check_points", script.location_check_points},
                   {"games", string_list({games.begin(), games.end()})},
                   {"datapackage_checksums", std::move(checksums)},
                   {"seed_name", script.seed_name},
                   {"time", script.time}});
  }

  JsonValue data_package(const JsonValue& request) const {
    JsonObject games;
    const JsonValue* asked = request.find("games");
    for (const auto& [game, data] : script.data_packages) {
      // Without a `games` array every package is sent; an empty array selects none. Names the
      // script has no package for are left out without an error.
      if (asked && asked->is_array() && !has_tag(*asked, game)) continue;
      games.insert_or_assign(game,
                             JsonObject{{"item_name_to_id", name_map(data.item_name_to_id)},
                                        {"location_name_to_id", name_map(data.location_name_to_id)},
                                        {"checksum", data.checksum}});
    }
    return packet("DataPackage", JsonObject{{"data", JsonObject{{"games", std::move(games)}}}});
  }

  JsonValue connected(const RoomSlot& own) const {
    JsonArray players;
    JsonObject slot_info;
    for (const auto& slot : script.slots) {
      // `players` holds the own team only, while `slot_info` below covers the slots of all teams.
      if (slot.team == own.team) {
        players.push_back(JsonObject{{"team", slot.team},
                                     {"slot", slot.slot},
                                     {"alias", slot.alias.empty() ? slot.name : slot.alias},
                                     {"name", slot.name},
                                     {"class", "NetworkPlayer"}});
      }
      JsonArray members;
      for (const auto member : slot.group_members) members.emplace_back(member);
      slot_info.insert_or_assign(std::to_string(slot.slot),
                                 JsonObject{{"name", slot.name},
                                            {"game", slot.game},
                                            {"type", slot.type},
                                            {"group_members", std::move(members)},
                                            {"class", "NetworkSlot"}});
    }
    std::vector<std::int64_t> missing;
    for (const auto id : own.missing_locations) {
      // The script's missing list is never edited, so locations checked since are taken out here.
      // With 5 missing and 6 checked in the script, a client that has checked 5 and connects again
      // gets no missing locations, and 5 and 6 as checked.
      if (!checked.at(own.slot).contains(id)) missing.push_back(id);
    }
    const auto& done = checked.at(own.slot);
    return packet("Connected",
                  JsonObject{{"team", own.team},
                             {"slot", own.slot},
                             {"players", std::move(players)},
                             {"missing_locations", id_list(missing)},
                             {"checked_locations", id_list({done.begin(), done.end()})},
                             {"slot_data", own.slot_data},
                             {"slot_info", std::move(slot_info)},
                             {"hint_points", script.hint_points}});
  }

  // The answers to one Connect; a closed socket is an empty list plus `close`.
  std::vector<JsonValue> connect(const Connection* connection, const JsonValue& request,
                                 bool& close) {
    const JsonValue* version_value = request.find("version");
    const std::string* version_class =
        version_value ? string_member(*version_value, "class") : nullptr;
    // Past this test `version` and `tags` are known to exist, which the dereferences further down
    // depend on.
    if (!version_class || *version_class != "Version" || !request.find("uuid") ||
        !request.find("tags")) {
      close = true;
      return {};
    }
    if (!request.find("password")) {
      return {invalid_packet("Connect", "Connect is missing the password member")};
    }
    // Reasons are collected instead of stopping at the first: a wrong password together with an
    // unknown name gives both "InvalidPassword" and "InvalidSlot".
    JsonArray errors;
    if (script.password) {
      const std::string* given = string_member(request, "password");
      // A null password counts as none given, so it is refused only when the room has a password.
      if (!given || *given != *script.password) errors.emplace_back("InvalidPassword");
    }
    const std::string* name = string_member(request, "name");
    const RoomSlot* slot = name ? slot_named(*name) : nullptr;
    if (slot == nullptr) {
      errors.emplace_back("InvalidSlot");
    } else {
      const std::string* game = string_member(request, "game");
      const JsonValue& tags = *request.find("tags");
      const bool gameless =
          has_tag(tags, "Tracker") || has_tag(tags, "TextOnly") || has_tag(tags, "HintGame");
      // A game that is given must match even with one of the tags; the tags only excuse an absent
      // or null game. An unknown slot has no game to compare with, so it adds "InvalidSlot" alone.
      if (game ? *game != slot->game : !gameless) errors.emplace_back("InvalidGame");
    }
    const auto items_handling = integer_member(request, "items_handling");
    if (!items_handling || *items_handling < 0 || *items_handling > 7) {
      errors.emplace_back("InvalidItemsHandling");
    }
    const auto major = integer_member(*version_value, "major").value_or(0);
    const auto minor = integer_member(*version_value, "minor").value_or(0);
    const auto build = integer_member(*version_value, "build").value_or(0);
    // Tuples compare from the left: 0.4.9 is refused, while 0.5.0 and 1.0.0 pass. An absent part
    // counts as 0.
    if (std::tie(major, minor, build) < std::tuple(0, 5, 0)) {
      errors.emplace_back("IncompatibleVersion");
    }
    if (!errors.empty()) {
      return {packet("ConnectionRefused", JsonObject{{"errors", std::move(errors)}})};
    }

    const Session session{slot->slot, slot->team, *items_handling};
    // A second accepted Connect on the same connection replaces its session. A refused one returns
    // earlier and leaves an existing session as it was.
    sessions[connection] = session;
    std::vector<JsonValue> answers = {connected(*slot)};
    // From position 0 the index is 0 and the whole wanted list follows. Unlike the answer to Sync,
    // no packet is sent when it is empty.
    auto [index, owed] = items_for(session, 0);
    if (!owed.empty()) {
      answers.push_back(
          packet("ReceivedItems", JsonObject{{"index", index}, {"items", std::move(owed)}}));
    }
    return answers;
  }

  // Adds the items held at the `newly` checked locations of `finder` to the lists of the slots
  // they are for; the ReceivedItems that tells the finder's session of its own ones, if any.
  std::optional<JsonValue> hand_out_placements(const Session& session, const RoomSlot& finder,
                                               const std::vector<std::int64_t>& newly) {
    // Taken before anything is appended, so that only the new items are announced. If slot 1 has
    // three items and checks one location holding its own item and one holding an item for slot 2,
    // its packet carries just the fourth item of its list.
    const std::size_t own_from = items[finder.slot].size();
    for (const auto location : newly) {
      const auto placed = finder.placements.find(location);
      if (placed == finder.placements.end()) continue;
      // The receiver may be a slot the script does not describe; its list is then created here.
      items[placed->second.for_slot].push_back({.item = placed->second.item,
                                                .location = location,
                                                .player = finder.slot,
                                                .flags = placed->second.flags});
    }
    // The session's filter applies here too: without bit 1 the finder's own item joins the list
    // but is not announced.
    auto [index, chosen] = items_for(session, own_from);
    if (chosen.empty()) return std::nullopt;
    return packet("ReceivedItems", JsonObject{{"index", index}, {"items", std::move(chosen)}});
  }

  // The answers to one packet of a connection.
  std::vector<JsonValue> answer(const Connection* connection, const std::string& cmd,
                                const JsonValue& request, bool& close) {
    // Both switches act before a command has any effect, so such a packet changes no room state
    // and is kept only in `commands`.
    if (script.misbehaviour.ignore.contains(cmd)) return {};
    if (script.misbehaviour.invalid_packet_for.contains(cmd)) {
      return {invalid_packet(cmd, "scripted InvalidPacket for " + cmd)};
    }
    if (cmd == "Connect") {
      // Recorded before it is judged, so refused attempts are kept as well.
      connects.push_back(request);
      return connect(connection, request, close);
    }
    if (cmd == "GetDataPackage") {
      std::vector<std::string> games;
      if (const JsonValue* asked = request.find("games"); asked && asked->is_array()) {
        for (const auto& game : *asked->if_array()) {
          if (const auto* text = game.if_string()) games.push_back(*text);
        }
      }
      data_package_requests.push_back(std::move(games));
      return {data_package(request)};
    }
    if (cmd == "Get") {
      JsonObject keys;
      if (const JsonValue* asked = request.find("keys"); asked && asked->is_array()) {
        for (const auto& key : *asked->if_array()) {
          const auto* text = key.if_string();
          if (text == nullptr) continue;
          const auto stored = script.data_storage.find(*text);
          keys.insert_or_assign(*text,
                                stored == script.data_storage.end() ? JsonValue() : stored->second);
        }
      }
      return {packet("Retrieved", JsonObject{{"keys", std::move(keys)}})};
    }

    // The rest needs a connected slot; real servers ignore them before Connect.
    const auto session = sessions.find(connection);
    if (session == sessions.end()) return {};
    // Never null: a session takes its slot number from a scripted slot.
    const RoomSlot* own = slot_numbered(session->second.slot);
    if (cmd == "Sync") {
      // Sent even when the list is empty, so a Sync gets an answer in any case.
      auto [index, list] = items_for(session->second, 0);
      return {packet("ReceivedItems", JsonObject{{"index", index}, {"items", std::move(list)}})};
    }
    if (cmd == "LocationChecks") {
      std::vector<std::int64_t> newly;
      if (const JsonValue* ids = request.find("locations"); ids && ids->is_array()) {
        for (const auto& id : *ids->if_array()) {
          // Ids may arrive in signed or unsigned form; anything else, or a value beyond INT64_MAX,
          // is skipped and not recorded.
          auto number = id.if_signed() ? std::optional(*id.if_signed())
                        : id.if_unsigned() && *id.if_unsigned() <= INT64_MAX
                            ? std::optional(static_cast<std::int64_t>(*id.if_unsigned()))
                            : std::nullopt;
          if (!number) continue;
          location_checks.push_back(*number);
          if (script.misbehaviour.unconfirmed_location_checks) continue;
          // Unknown and repeated ids are ignored, as real servers do.
          const bool known = std::find(own->missing_locations.begin(), own->missing_locations.end(),
                                       *number) != own->missing_locations.end() ||
                             std::find(own->checked_locations.begin(), own->checked_locations.end(),
                                       *number) != own->checked_locations.end();
          // `insert` reports false for a location already checked. With 5 missing and 6 checked,
          // the ids 5, 5, 6 are all recorded but only one 5 counts as new.
          if (known && checked[own->slot].insert(*number).second) newly.push_back(*number);
        }
      }
      // With nothing new there is no answer at all, not an empty RoomUpdate.
      if (newly.empty()) return {};
      std::vector<JsonValue> answers;
      if (auto found = hand_out_placements(session->second, *own, newly)) {
        answers.push_back(std::move(*found));
      }
      answers.push_back(packet("RoomUpdate", JsonObject{{"checked_locations", id_list(newly)}}));
      return answers;
    }
    if (cmd == "StatusUpdate") {
      if (auto status = integer_member(request, "status")) status_updates.push_back(*status);
      return {};
    }
    if (cmd == "Say") {
      const std::string* text = string_member(request, "text");
      if (text == nullptr) return {};
      said.push_back(*text);
      const std::string speaker = own->alias.empty() ? own->name : own->alias;
      return {
          packet("PrintJSON",
                 JsonObject{{"type", "Chat"},
                            {"team", own->team},
                            {"slot", own->slot},
                            {"message", *text},
                            {"data", JsonArray{JsonObject{{"text", speaker + ": " + *text}}}}})};
    }
    return {};
  }

  void on_open(Connection& connection) {
    Misbehaviour misbehaviour;
    JsonValue info;
    {
      // The packet and a copy of the switches are made under the lock, so that the sending below
      // can do without it.
      std::lock_guard lock(mutex);
      newest = &connection;
      // A new connection may have the address of an earlier one; a session left under that key
      // would make it count as connected before its Connect.
      sessions.erase(&connection);
      misbehaviour = script.misbehaviour;
      info = room_info();
      bump();
    }
    if (misbehaviour.packet_before_room_info) {
      connection.send_text(frame_of(packet("Print", JsonObject{{"text", "before RoomInfo"}})));
    }
    if (misbehaviour.room_info_not_an_array) {
      std::string text;
      tide_link::json_write_value(text, info);
      connection.send_text(std::move(text));
    } else {
      connection.send_text(frame_of(info));
    }
  }

  void on_text(Connection& connection, const std::string& text) {
    std::vector<JsonValue> answers;
    bool close = false;
    bool one_frame = false;
    {
      // One lock spans the whole incoming frame, so other threads never see the effects of only
      // some of its packets.
      std::lock_guard lock(mutex);
      auto document = tide_link::json_read_document(text);
      if (!document || !document->is_array()) {
        answers.push_back(invalid_packet("", "frame is not a JSON array"));
      } else {
        for (const JsonValue& request : *document->if_array()) {
          const std::string* cmd = string_member(request, "cmd");
          if (cmd == nullptr) {
            // Only this packet is rejected; the rest of the frame is still answered.
            answers.push_back(invalid_packet("", "packet without cmd"));
            continue;
          }
          commands.push_back(*cmd);
          // One Connect is enough to join the answers to the whole incoming frame, including those
          // to other packets in it.
          one_frame = one_frame || (*cmd == "Connect" && script.connected_and_items_in_one_frame);
          auto more = answer(&connection, *cmd, request, close);
          std::move(more.begin(), more.end(), std::back_inserter(answers));
          // Later packets of the frame are dropped, but answers gathered so far are still sent
          // before the close.
          if (close) break;
        }
      }
    }
    // Without answers this branch would send a lone "]".
    if (one_frame && !answers.empty()) {
      std::string frame;
      for (const auto& packet_value : answers) {
        // An empty frame gets the opening bracket, later packets a comma, so two packets become
        // "[first,second]".
        frame += frame.empty() ? "[" : ",";
        tide_link::json_write_value(frame, packet_value);
      }
      connection.send_text(frame + "]");
    } else {
      for (const auto& packet_value : answers) connection.send_text(frame_of(packet_value));
    }
    if (close) connection.send_close(1011, "");
    // Waiters are woken only after the answers have been passed to the connection, although the
    // state itself changed under the first lock.
    std::lock_guard lock(mutex);
    bump();
  }
};

RoomScript one_player_room() {
  RoomScript script;
  tide_link::GameData zolvin;
  zolvin.item_name_to_id = {{tide_link::intern("Sword"), 77}, {tide_link::intern("Shield"), 78}};
  zolvin.location_name_to_id = {{tide_link::intern("Cave"), 5}, {tide_link::intern("Tower"), 6}};
  zolvin.checksum = "zolvin-1";
  script.data_packages.emplace("Zolvin 2", std::move(zolvin));
  RoomSlot player;
  player.slot = 1;
  player.name = "Player1";
  player.game = "Zolvin 2";
  player.missing_locations = {5};
  player.checked_locations = {6};
  script.slots.push_back(std::move(player));
  return script;
}

ScriptedRoom::ScriptedRoom(archipelago_test_server::TestServer& server, RoomScript script)
    : server_(server), state_(std::make_shared<State>()) {
  // Filled before the handlers are installed and before `script` is moved from. Later lookups with
  // `at` rely on each scripted slot having both entries.
  for (const auto& slot : script.slots) {
    state_->items[slot.slot] = slot.items;
    state_->checked[slot.slot] = {slot.checked_locations.begin(), slot.checked_locations.end()};
  }
  state_->script = std::move(script);
  // Each handler holds its own share of the state, so a call still running while the room is
  // destroyed keeps it alive.
  server_.set_handlers([state = state_](Connection& connection) { state->on_open(connection); },
                       [state = state_](Connection& connection, const std::string& text) {
                         state->on_text(connection, text);
                       });
}

ScriptedRoom::~ScriptedRoom() { server_.set_handlers(nullptr, nullptr); }

void ScriptedRoom::give_items(std::vector<NetworkItem> items, std::optional<std::uint32_t> slot) {
  std::optional<std::string> frame;
  {
    std::lock_guard lock(state_->mutex);
    const auto target = slot ? slot : connected_slot_locked();
    // Without a slot argument and without an accepted Connect on the newest connection there is no
    // list to add to, and the items are discarded.
    if (!target) return;
    auto& list = state_->items[*target];
    const std::size_t from = list.size();
    list.insert(list.end(), items.begin(), items.end());
    // Only the newest connection is told, and only if it plays the target slot. Otherwise the
    // items wait in the list for the next Connect or Sync.
    const auto session = state_->sessions.find(state_->newest);
    if (session != state_->sessions.end() && session->second.slot == *target) {
      // `from` is the length before the insertion, so only the new items are sent. A client with
      // items_handling 7 and two items already listed gets index 2.
      auto [index, chosen] = state_->items_for(session->second, from);
      if (!chosen.empty()) {
        frame = frame_of(
            packet("ReceivedItems", JsonObject{{"index", index}, {"items", std::move(chosen)}}));
      }
    }
    state_->bump();
  }
  // Sent without the mutex, so a handler that needs it is not held up by the send.
  if (frame) server_.send_text(std::move(*frame));
}

void ScriptedRoom::set_misbehaviour(Misbehaviour misbehaviour) {
  std::lock_guard lock(state_->mutex);
  // The handlers read the switches under this mutex, so a frame being answered finishes with the
  // old ones. Waiters are not woken.
  state_->script.misbehaviour = std::move(misbehaviour);
}

void ScriptedRoom::drop_connection() {
  {
    std::lock_guard lock(state_->mutex);
    // Done before the drop itself, so `connected_slot` reports none from here on, even if the
    // server has yet to act.
    state_->sessions.erase(state_->newest);
    state_->bump();
  }
  // The mutex must be free here: a handler blocked on it could otherwise keep the server from
  // finishing what the next call waits for.
  server_.drop_connection();
  server_.wait_until_sent();
}

// The caller holds the mutex, which is not recursive. Only the newest connection counts: once a
// new one opens, the result is empty until its own Connect is accepted, even if an older session
// still exists.
std::optional<std::uint32_t> ScriptedRoom::connected_slot_locked() const {
  const auto session = state_->sessions.find(state_->newest);
  if (session == state_->sessions.end()) return std::nullopt;
  return session->second.slot;
}

std::optional<std::uint32_t> ScriptedRoom::connected_slot() const {
  std::lock_guard lock(state_->mutex);
  return connected_slot_locked();
}

// Like the other record getters, this returns a copy made under the lock, so a test can go through
// it while the server thread adds more.
std::vector<JsonValue> ScriptedRoom::connect_packets() const {
  std::lock_guard lock(state_->mutex);
  return state_->connects;
}

std::vector<std::string> ScriptedRoom::received_commands() const {
  std::lock_guard lock(state_->mutex);
  return state_->commands;
}

std::vector<std::int64_t> ScriptedRoom::location_checks() const {
  std::lock_guard lock(state_->mutex);
  return state_->location_checks;
}

std::vector<std::int64_t> ScriptedRoom::status_updates() const {
  std::lock_guard lock(state_->mutex);
  return state_->status_updates;
}

std::vector<std::string> ScriptedRoom::said() const {
  std::lock_guard lock(state_->mutex);
  return state_->said;
}

std::vector<std::vector<std::string>> ScriptedRoom::data_package_requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->data_package_requests;
}

std::vector<NetworkItem> ScriptedRoom::items_of(std::uint32_t slot) const {
  std::lock_guard lock(state_->mutex);
  // `find` instead of `[]`, so that asking about an unknown slot gives an empty list without
  // creating one. The list is the full one, including items the client's items_handling keeps from
  // it.
  const auto found = state_->items.find(slot);
  return found == state_->items.end() ? std::vector<NetworkItem>{} : found->second;
}

std::set<std::int64_t> ScriptedRoom::checked_locations_of(std::uint32_t slot) const {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->checked.find(slot);
  return found == state_->checked.end() ? std::set<std::int64_t>{} : found->second;
}

bool ScriptedRoom::wait_until(const std::function<bool()>& condition,
                              std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::uint64_t seen;
    {
      std::lock_guard lock(state_->mutex);
      // Read before the condition is tested. If the version is 7 here and a packet raises it to 8
      // during the test, the wait below returns at once and the condition is tested again.
      seen = state_->version;
    }
    // Called without the mutex, because conditions usually call the room's getters, which lock it.
    if (condition()) return true;
    std::unique_lock lock(state_->mutex);
    if (!state_->changed.wait_until(lock, deadline, [&] { return state_->version != seen; })) {
      lock.unlock();
      // One last look after the timeout, again unlocked: handlers change the state before they
      // raise the version, so the condition may hold by now.
      return condition();
    }
  }
}

}  // namespace archipelago_scripted_room
