/*
 * Turns a ClientMessage into one JSON object in the caller's string. The command's variant index
 * picks the name written as "cmd", and std::visit picks the FieldWriter overload that adds the
 * remaining members to the same object. The two choices are independent, so the name table and the
 * variant must keep the same order.
 */
#include "tide_link/protocol/client_message.h"

#include <array>

#include "tide_link/json/json_writer.h"

namespace tide_link {
namespace {

using Message = ClientMessage;

// Indexed like ClientMessage::Command.
constexpr std::array<std::string_view, std::variant_size_v<Message::Command>> kCommandNames = {
    "Connect",    "ConnectUpdate", "Sync", "LocationChecks", "LocationScouts", "CreateHints",
    "UpdateHint", "StatusUpdate",  "Say",  "GetDataPackage", "Bounce",         "Get",
    "Set",        "SetNotify",
};

// Takes any enum type and narrows it to 8 bits, so a code above 255 would lose its high bits.
std::uint8_t code_of(auto enumeration) { return static_cast<std::uint8_t>(enumeration); }

// An alternative that matches no overload here stops std::visit from compiling, so a new command
// cannot be left without its members unnoticed.
struct FieldWriter {
  // A reference, so the const call operators can still write through it. The object must outlive
  // the visitor.
  JsonObjectWriter& object;

  void operator()(const Message::Connect& c) const {
    json_field_opt_string(object, "password", c.password);
    json_field_opt_interned(object, "game", c.game);
    json_field_interned(object, "name", c.name);
    json_field_string(object, "uuid", c.uuid);
    json_field_version(object, "version", c.version);
    json_field_u8(object, "items_handling", c.items_handling);
    json_field_interned_set(object, "tags", c.tags);
    json_field_bool(object, "slot_data", c.slot_data);
  }
  // Both members are optional, so the items handling can be changed without touching the tags, and
  // the other way round.
  void operator()(const Message::ConnectUpdate& c) const {
    json_field_opt_u8(object, "items_handling", c.items_handling);
    json_field_opt_interned_list(object, "tags", c.tags);
  }
  // Sync carries no data, so its object holds "cmd" alone.
  void operator()(const Message::Sync&) const {}
  void operator()(const Message::LocationChecks& c) const {
    json_field_i64_list(object, "locations", c.locations);
  }
  void operator()(const Message::LocationScouts& c) const {
    json_field_i64_list(object, "locations", c.locations);
    // The enum goes out as its number, not as a name.
    json_field_digit(object, "create_as_hint", code_of(c.create_as_hint));
  }
  void operator()(const Message::CreateHints& c) const {
    json_field_i64_list(object, "locations", c.locations);
    json_field_u32(object, "player", c.player);
    json_field_status_code(object, "status", code_of(c.status));
  }
  void operator()(const Message::UpdateHint& c) const {
    json_field_u32(object, "player", c.player);
    json_field_i64(object, "location", c.location);
    json_field_status_code(object, "status", code_of(c.status));
  }
  void operator()(const Message::StatusUpdate& c) const {
    json_field_status_code(object, "status", code_of(c.status));
  }
  void operator()(const Message::Say& c) const { json_field_string(object, "text", c.text); }
  void operator()(const Message::GetDataPackage& c) const {
    // Left out when absent: null is not a list of games to the server.
    if (c.games) json_field_string_list(object, "games", *c.games);
  }
  // Handled by a function of its own because the members depend on whether the payload is a death
  // notice.
  void operator()(const Message::Bounce& c) const { write_bounce_members(object, c); }
  // Get and SetNotify write the same single member, so only "cmd" tells the two apart in the
  // output.
  void operator()(const Message::Get& c) const { json_field_string_list(object, "keys", c.keys); }
  void operator()(const Message::Set& c) const {
    json_field_string(object, "key", c.key);
    // The field cannot share its JSON key's name, because default is a C++ keyword.
    json_field_value(object, "default", c.default_value);
    json_field_bool(object, "want_reply", c.want_reply);
    // The operations keep the order of the list, and write_data_storage_operation writes each of
    // them.
    json_field_operation_list(object, "operations", c.operations);
  }
  void operator()(const Message::SetNotify& c) const {
    json_field_string_list(object, "keys", c.keys);
  }
};

}  // namespace

// Index 2, for example, gives "Sync". A new alternative needs its name at the same position: the
// table takes its size from the variant, so a name missing at the end still compiles and comes out
// empty.
std::string_view client_command_name(const ClientMessage& message) {
  return kCommandNames[message.command.index()];
}

void write_client_message(const ClientMessage& message, std::string& out) {
  JsonObjectWriter object(out);
  const std::string_view name = client_command_name(message);
  // Written before the visit, so "cmd" is the first member whatever the command is.
  json_field_str(object, "cmd", name.data(), name.size());
  std::visit(FieldWriter{object}, message.command);
  // Comes after the visit, because the visitor adds its members to this still open object.
  object.finish();
}

}  // namespace tide_link
