#pragma once
// Bounce: a message that the server passes on to the clients it is addressed to (by game, slot or
// tag). The same record is sent in the Bounce command and received in the Bounced packet.
//
// Games and tags of a received message are chosen by other players' clients, so they are held as
// plain strings: interning them would grow the process-wide table without bound.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/json_value.h"
#include "tide_link/json/json_writer.h"
#include "tide_link/json/read_error.h"
#include "tide_link/protocol/death_link.h"

namespace tide_link {

using StringSet = std::unordered_set<std::string>;
using SlotSet = std::unordered_set<std::uint32_t>;

// A bounced message whose data is not a death notice.
struct BounceData {
  std::optional<JsonValue> data;

  friend bool operator==(const BounceData&, const BounceData&) = default;
};

struct Bounce {
  // Absent differs from empty: an absent set is left out when written, an empty one is "[]".
  std::optional<StringSet> games;
  std::optional<SlotSet> slots;
  std::optional<StringSet> tags;
  // A death notice, or any other data. Written as a death notice, the tags always hold
  // "DeathLink"; read as one, they are kept as received.
  std::variant<BounceData, DeathLink> payload;

  bool is_death_notice() const { return std::holds_alternative<DeathLink>(payload); }
  const DeathLink* death_link() const { return std::get_if<DeathLink>(&payload); }

  friend bool operator==(const Bounce&, const Bounce&) = default;
};

// A Bounced packet as first read, before its data is looked at.
struct InternalBounced {
  std::optional<StringSet> games;
  std::optional<SlotSet> slots;
  std::optional<StringSet> tags;
  std::optional<JsonValue> data;  // null reads as absent

  friend bool operator==(const InternalBounced&, const InternalBounced&) = default;
};

// Reads the body of a Bounced packet (members other than "cmd", or the elements after the
// command). Every member is optional; a repeated one is refused.
ReadResult<InternalBounced> read_internal_bounced(BufferedValue body);

// Reads a Bounced packet body and recognises a death notice: tags holding "DeathLink" make the
// data a DeathLink, and data that does not fit refuses the packet with the DeathLink error.
ReadResult<Bounce> read_bounced(BufferedValue body);

// Writes the members of a Bounce command after its "cmd": "games" and "slots" when present, then
// "tags" (present only, or always with "DeathLink" added for a death notice) and "data" (null
// when absent). The caller closes the object.
void write_bounce_members(JsonObjectWriter& object, const Bounce& bounce);

}  // namespace tide_link
