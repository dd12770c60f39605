#pragma once
// One line of the user-visible activity log, and the kinds and item classes it can carry. Plain
// values; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune_client {

// What a line is about. The window gives each kind its own glyph and colour. This client makes
// Message, CommandResult, LocationCheck, ReceivedItem and Error entries only.
enum class ActivityKind {
  Message,
  Command,
  CommandResult,
  LocationCheck,
  ReceivedItem,
  StorageDelivery,
  ParkedDelivery,
  Error,
  Hint,
};

// How important a received item is, from the item's flags.
enum class ItemClass {
  Progression,
  Useful,
  Trap,
  Filler,
};

// The variant name, as written in the JSON form: "CommandResult", "Progression".
std::string_view activity_kind_name(ActivityKind kind);
std::string_view item_class_name(ItemClass item_class);

// Bit 0 gives Progression, else bit 1 Useful, else bit 2 Trap, else Filler; other bits are
// ignored, so flags 7 give Progression and flags 6 Useful.
ItemClass item_class_from_flags(std::uint64_t flags);

struct ActivityEntry {
  std::uint64_t sequence = 0;  // 1 for a worker's first entry, one more for each later one
  ActivityKind kind = ActivityKind::Message;
  std::string text;
  std::uint64_t timestamp_ms = 0;       // wall-clock milliseconds since the Unix epoch
  std::optional<ItemClass> item_class;  // present on ReceivedItem entries only

  friend bool operator==(const ActivityEntry&, const ActivityEntry&) = default;
};

}  // namespace kestrune_client
