/*
 * Reads typed values out of parsed JSON for the patch and catalog code. The patch_ functions turn
 * a missing member or a wrong type into an error text naming the key, while member_or_null lets a
 * caller go straight on to a type test.
 */
#include "game_adapter/patch_values.h"

#include <limits>
#include <string>

namespace game_adapter {

using tide_link::Err;
using tide_link::JsonValue;

std::optional<std::int64_t> json_integer(const JsonValue& value) {
  if (const std::int64_t* negative = value.if_signed()) return *negative;
  if (const std::uint64_t* whole = value.if_unsigned()) {
    // An unsigned value above the signed maximum would not survive the cast: 9223372036854775807
    // is returned, one more gives nullopt.
    if (*whole <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(*whole);
    }
  }
  return std::nullopt;
}

tide_link::Result<std::int64_t> patch_integer(const JsonValue& object, std::string_view key) {
  const JsonValue* member = object.find(key);
  if (member != nullptr) {
    if (auto integer = json_integer(*member)) return *integer;
  }
  return Err(std::string(key) + " must be an integer");
}

tide_link::Result<std::string> patch_nonempty_string(const JsonValue& object,
                                                     std::string_view key) {
  const JsonValue* member = object.find(key);
  const std::string* text = member != nullptr ? member->if_string() : nullptr;
  if (text == nullptr || text->empty()) {
    return Err(std::string(key) + " must be a nonempty string");
  }
  return *text;
}

tide_link::Result<std::string> patch_slot_name(const JsonValue& patch) {
  return patch_nonempty_string(patch, "slot_name");
}

const JsonValue& member_or_null(const JsonValue& object, std::string_view key) {
  // Static, so the reference returned for a missing member stays valid; otherwise the reference
  // points into `object` and lasts no longer than it does.
  static const JsonValue null_value;
  const JsonValue* member = object.find(key);
  return member != nullptr ? *member : null_value;
}

}  // namespace game_adapter
