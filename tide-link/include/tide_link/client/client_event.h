#pragma once
// What a poll of the session client reports: one event per packet that changed something the
// owner may want to see, in arrival order.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tide_link/client/client_error.h"
#include "tide_link/client/resolved_print.h"
#include "tide_link/data/game.h"
#include "tide_link/data/player.h"
#include "tide_link/interned_string.h"
#include "tide_link/json/json_value.h"
#include "tide_link/protocol/bounce.h"
#include "tide_link/protocol/permission.h"
#include "tide_link/protocol/time_point.h"

namespace tide_link {

// One change of the room: its kind and the value the room had before; the new value is in the
// session.
struct RoomChange {
  struct Tags {
    InternedSet previous;
  };
  struct Permissions {
    PermissionMap previous;
  };
  struct HintCost {
    std::uint64_t previous_points = 0;  // hint cost in points: percent times locations / 100
    std::int64_t previous_location_check_points = 0;
  };
  struct HintPoints {
    std::int64_t previous = 0;
  };
  // The records of the players whose alias changed, as they were.
  struct Players {
    std::vector<PlayerPtr> previous;
  };
  // The locations that were not checked before and now are.
  struct CheckedLocations {
    std::vector<Location> locations;
  };

  using Kind = std::variant<Tags, Permissions, HintCost, HintPoints, Players, CheckedLocations>;
  Kind kind;
};

struct ClientEvent {
  struct Connected {};
  struct RoomChanged {
    std::vector<RoomChange> changes;
  };
  struct Print {
    ResolvedPrint print;
  };
  // The history's entries from `index` on are the new ones.
  struct ReceivedItems {
    std::uint64_t index = 0;
  };
  struct Error {
    ClientError error;
  };
  struct Bounced {
    std::optional<JsonValue> data;
    std::optional<StringSet> games;
    std::optional<SlotSet> slots;
    std::optional<StringSet> tags;
  };
  struct DeathLink {
    std::string source;
    std::optional<std::string> cause;
    std::optional<StringSet> games;
    std::optional<SlotSet> slots;
    StringSet tags;
    TimePoint local_time;  // `time` moved onto the local clock by the session's clock offset
    TimePoint time;        // as the sender's clock had it
  };
  struct SetReply {
    std::string key;
    JsonValue value;
    JsonValue original_value;  // null when the server sent none
    PlayerPtr player;          // the slot whose Set caused it; null when none was named
  };

  using Variant = std::variant<Connected, RoomChanged, Print, ReceivedItems, Error, Bounced,
                               DeathLink, SetReply>;
  Variant value;
};

}  // namespace tide_link
