/*
 * Gives activity kinds and item classes the fixed names used in text output, and derives an item's
 * class from its flag bits. The functions keep no state.
 */
#include "kestrune_client/activity_entry.h"

namespace kestrune_client {

std::string_view activity_kind_name(ActivityKind kind) {
  switch (kind) {
    case ActivityKind::Message:
      return "Message";
    case ActivityKind::Command:
      return "Command";
    case ActivityKind::CommandResult:
      return "CommandResult";
    case ActivityKind::LocationCheck:
      return "LocationCheck";
    case ActivityKind::ReceivedItem:
      return "ReceivedItem";
    case ActivityKind::StorageDelivery:
      return "StorageDelivery";
    case ActivityKind::ParkedDelivery:
      return "ParkedDelivery";
    case ActivityKind::Error:
      return "Error";
    case ActivityKind::Hint:
      return "Hint";
  }
  // Reached just for a value outside the enumeration; the switch has no default label.
  return "Message";
}

std::string_view item_class_name(ItemClass item_class) {
  switch (item_class) {
    case ItemClass::Progression:
      return "Progression";
    case ItemClass::Useful:
      return "Useful";
    case ItemClass::Trap:
      return "Trap";
    case ItemClass::Filler:
      return "Filler";
  }
  return "Filler";
}

ItemClass item_class_from_flags(std::uint64_t flags) {
  // The lowest set bit among the three wins, so the order of the tests matters: flags 0b110 give
  // Useful, 0b101 give Progression. Higher bits are ignored, so 0b1000 is Filler.
  if ((flags & 0b001) != 0) return ItemClass::Progression;
  if ((flags & 0b010) != 0) return ItemClass::Useful;
  if ((flags & 0b100) != 0) return ItemClass::Trap;
  return ItemClass::Filler;
}

}  // namespace kestrune_client
