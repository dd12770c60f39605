#pragma once
// Small readers of single values in a patch (and in the server's slot data), shared by the
// patch rules, run preparation and the session checks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tide_link/json/json_value.h"
#include "tide_link/result.h"

namespace game_adapter {

// The integer reading of the patch rules: a JSON number counts as an integer when it was
// written as a whole number (no fraction, no exponent, so not 1.0 nor 1e0) and fits a signed
// 64-bit integer. Larger numbers, floats and every other kind give nullopt.
std::optional<std::int64_t> json_integer(const tide_link::JsonValue& value);

// The member `key` of `object` read as such an integer, else "{key} must be an integer". A
// missing member, and any member of a value that is not an object, is not an integer.
tide_link::Result<std::int64_t> patch_integer(const tide_link::JsonValue& object,
                                              std::string_view key);

// The member `key` when it is a non-empty string, else "{key} must be a nonempty string".
tide_link::Result<std::string> patch_nonempty_string(const tide_link::JsonValue& object,
                                                     std::string_view key);

// The patch's `slot_name` (a non-empty string), else "slot_name must be a nonempty string".
tide_link::Result<std::string> patch_slot_name(const tide_link::JsonValue& patch);

// The member under `key`, or null when `object` has none or is not an object: in comparisons a
// missing key counts as null.
const tide_link::JsonValue& member_or_null(const tide_link::JsonValue& object,
                                           std::string_view key);

}  // namespace game_adapter
