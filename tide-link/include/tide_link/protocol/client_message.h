#pragma once
// ClientMessage: every packet the client sends to the Archipelago server, and its compact JSON
// form ("cmd" first, then the command's fields in a fixed order).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tide_link/interned_string.h"
#include "tide_link/json/json_value.h"
#include "tide_link/protocol/bounce.h"
#include "tide_link/protocol/client_status.h"
#include "tide_link/protocol/data_storage_operation.h"
#include "tide_link/protocol/network_version.h"
#include "tide_link/protocol/room_info.h"

namespace tide_link {

struct ClientMessage {
  struct Connect {
    std::optional<std::string> password;  // null when absent
    std::optional<InternedString> game;   // null when absent
    InternedString name;
    std::string uuid;
    NetworkVersion version;
    std::uint8_t items_handling = 0;  // the flags as the caller computed them
    InternedSet tags;
    bool slot_data = false;
  };
  struct ConnectUpdate {
    std::optional<std::uint8_t> items_handling;       // null when absent
    std::optional<std::vector<InternedString>> tags;  // null when absent
  };
  struct Sync {};
  struct LocationChecks {
    std::vector<std::int64_t> locations;
  };
  struct LocationScouts {
    std::vector<std::int64_t> locations;
    HintCreationMode create_as_hint = HintCreationMode::None;
  };
  struct CreateHints {
    std::vector<std::int64_t> locations;
    std::uint32_t player = 0;
    HintStatus status = HintStatus::Unspecified;
  };
  struct UpdateHint {
    std::uint32_t player = 0;
    std::int64_t location = 0;
    HintStatus status = HintStatus::Unspecified;
  };
  struct StatusUpdate {
    ClientStatus status = ClientStatus::Unknown;
  };
  struct Say {
    std::string text;
  };
  struct GetDataPackage {
    // Absent: the member is left out and the server sends every game's package.
    std::optional<std::vector<std::string>> games;
  };
  using Bounce = tide_link::Bounce;
  struct Get {
    std::vector<std::string> keys;
  };
  struct Set {
    std::string key;
    JsonValue default_value;  // JSON key "default"
    bool want_reply = false;
    std::vector<DataStorageOperation> operations;
  };
  struct SetNotify {
    std::vector<std::string> keys;
  };

  // Alternatives in the protocol's order.
  using Command =
      std::variant<Connect, ConnectUpdate, Sync, LocationChecks, LocationScouts, CreateHints,
                   UpdateHint, StatusUpdate, Say, GetDataPackage, Bounce, Get, Set, SetNotify>;
  Command command;
};

// The "cmd" value of a command ("Connect" ... "SetNotify").
std::string_view client_command_name(const ClientMessage& message);

// Appends the packet's compact JSON object to `out` (the caller frames it in "[" and "]").
// Cannot fail; any thread.
void write_client_message(const ClientMessage& message, std::string& out);

}  // namespace tide_link
