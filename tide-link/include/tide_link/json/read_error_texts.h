#pragma once
// The reading errors of record readers, with their exact texts. All are raised without position;
// the reading of the enclosing JSON text gives them one.
//
//   "invalid type: {found}, expected {expected}"
//   "invalid value: {found}, expected {expected}"
//   "invalid length {n}, expected {expected}"
//   "missing field `{key}`"           "duplicate field `{key}`"
//   "unknown field `{key}`, expected {names}"   ("..., there are no fields" without names)
//   "unknown variant `{tag}`, expected {names}" ("..., there are no variants" without names)
//   "data did not match any variant of untagged enum {name}"
//
// {names}: "`a`", "`a` or `b`", "one of `a`, `b`, `c`". Keys, tags and names are written as they
// are, without escaping.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "tide_link/json/json_token.h"
#include "tide_link/json/read_error.h"

namespace tide_link {

ReadError invalid_type_error(const JsonToken& found, std::string_view expected);
ReadError invalid_value_error(const JsonToken& found, std::string_view expected);
ReadError invalid_length_error(std::size_t length, std::string_view expected);
ReadError missing_field_error(std::string_view key);
ReadError duplicate_field_error(std::string_view key);
ReadError unknown_field_error(std::string_view key, std::span<const std::string_view> expected);
ReadError unknown_variant_error(std::string_view tag, std::span<const std::string_view> expected);
ReadError untagged_fallback_error(std::string_view enum_name);

// Appends the list of accepted names in the form above.
void write_name_list(std::string& out, std::span<const std::string_view> names);

}  // namespace tide_link
