#pragma once
// The text parts of a print with players, items and locations replaced by the session's records,
// so that a reader can show names without the session's tables.

#include <string>
#include <variant>
#include <vector>

#include "tide_link/data/game.h"
#include "tide_link/data/player.h"
#include "tide_link/interned_string.h"
#include "tide_link/protocol/text_color.h"

namespace tide_link {

struct RichTextPart {
  struct PlayerId {
    PlayerPtr player;
  };
  struct PlayerName {
    std::string text;
  };
  struct ItemId {
    Item item;
    PlayerPtr player;  // the player whose game names the item
    bool progression = false;
    bool useful = false;
    bool trap = false;
  };
  struct LocationId {
    Location location;
    PlayerPtr player;  // the player in whose world it lies
  };
  struct EntranceName {
    std::string text;
  };
  struct Color {
    std::string text;
    TextColor color = TextColor::Bold;
  };
  struct Text {
    std::string text;
  };

  // In the order of the received parts' kinds.
  using Kind = std::variant<PlayerId, PlayerName, ItemId, LocationId, EntranceName, Color, Text>;
  Kind kind;
};

using RichText = std::vector<RichTextPart>;

// The parts' texts joined with nothing between them: a player's alias, an item's or location's
// name, every other part's text (colours are not shown). Any thread.
std::string render_rich_text(const RichText& text);

// The text of an interned name, where a name alone is shown.
std::string render_shared_name(InternedString name);

}  // namespace tide_link
