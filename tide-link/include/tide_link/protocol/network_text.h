#pragma once
// One part of the rich text of a print message: plain text, or a reference to a player, item,
// location or entrance, or text in a colour.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/read_error.h"
#include "tide_link/protocol/text_color.h"

namespace tide_link {

struct NetworkText {
  struct PlayerId {
    std::uint32_t text = 0;  // the slot number, parsed from the part's text
    friend bool operator==(const PlayerId&, const PlayerId&) = default;
  };
  struct PlayerName {
    std::string text;
    friend bool operator==(const PlayerName&, const PlayerName&) = default;
  };
  struct ItemId {
    std::int64_t text = 0;     // the item id, parsed from the part's text
    std::uint32_t player = 0;  // the slot whose game the item belongs to
    std::uint8_t flags = 0;    // item classification bits as received
    friend bool operator==(const ItemId&, const ItemId&) = default;
  };
  struct LocationId {
    std::int64_t text = 0;     // the location id, parsed from the part's text
    std::uint32_t player = 0;  // the slot whose game the location belongs to
    friend bool operator==(const LocationId&, const LocationId&) = default;
  };
  struct EntranceName {
    std::string text;
    friend bool operator==(const EntranceName&, const EntranceName&) = default;
  };
  struct Color {
    std::string text;
    TextColor color = TextColor::Bold;
    friend bool operator==(const Color&, const Color&) = default;
  };
  // The fallback: any object part with a string "text" that fits no kind above.
  struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
  };

  // Alternatives in the protocol's order: the index of the first six is the "type" index.
  using Kind = std::variant<PlayerId, PlayerName, ItemId, LocationId, EntranceName, Color, Text>;
  Kind kind;

  friend bool operator==(const NetworkText&, const NetworkText&) = default;
};

// Reads one text part: first as the kind its "type" names (a name or an index 0 to 5), and when
// that fails for any reason, as plain Text (an object with one string "text"). When both fail:
// "data did not match any variant of untagged enum NetworkText". The value is left unchanged.
ReadResult<NetworkText> read_text_part(const BufferedValue& value);

// Reads an array of text parts in order; the first part that fails fails the list.
ReadResult<std::vector<NetworkText>> read_text_parts(const BufferedValue& value);

}  // namespace tide_link
