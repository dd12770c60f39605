/*
 * Builds the messages for values that parse as JSON but do not fit the expected shape. The
 * functions fill in only the message; JsonReader::locate can later add a position to an error that
 * has none. Wording shared between errors comes from two helpers, one describing the found token
 * and one listing the accepted names.
 */
#include "tide_link/json/read_error_texts.h"

#include "tide_link/json/found_text.h"

namespace tide_link {
namespace {

ReadError found_error(std::string_view head, const JsonToken& found, std::string_view expected) {
  std::string message(head);
  write_found_text(message, found);
  message += ", expected ";
  message += expected;
  return ReadError{std::move(message)};
}

}  // namespace

// One name gives `a`, two give `a` or `b`, and three give one of `a`, `b`, `c`. An empty list
// writes nothing, so callers handle that case themselves.
void write_name_list(std::string& out, std::span<const std::string_view> names) {
  const auto quoted = [&out](std::string_view name) {
    out.push_back('`');
    out += name;
    out.push_back('`');
  };
  if (names.size() == 1) {
    quoted(names[0]);
  } else if (names.size() == 2) {
    quoted(names[0]);
    out += " or ";
    quoted(names[1]);
  } else if (names.size() > 2) {
    out += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) out += ", ";
      quoted(names[i]);
    }
  }
}

ReadError invalid_type_error(const JsonToken& found, std::string_view expected) {
  return found_error("invalid type: ", found, expected);
}

// Meant for a token of an acceptable kind whose content is out of range, as match_variant uses it
// for a variant index that is too large; a token of the wrong kind gets invalid_type_error.
ReadError invalid_value_error(const JsonToken& found, std::string_view expected) {
  return found_error("invalid value: ", found, expected);
}

ReadError invalid_length_error(std::size_t length, std::string_view expected) {
  std::string message = "invalid length " + std::to_string(length) + ", expected ";
  message += expected;
  return ReadError{std::move(message)};
}

ReadError missing_field_error(std::string_view key) {
  return ReadError{"missing field `" + std::string(key) + "`"};
}

ReadError duplicate_field_error(std::string_view key) {
  return ReadError{"duplicate field `" + std::string(key) + "`"};
}

ReadError unknown_field_error(std::string_view key, std::span<const std::string_view> expected) {
  std::string message = "unknown field `" + std::string(key) + "`, ";
  // Without this branch the message would end in "expected " with nothing after it. With names a
  // and b and key x it reads: unknown field `x`, expected `a` or `b`.
  if (expected.empty()) {
    message += "there are no fields";
  } else {
    message += "expected ";
    write_name_list(message, expected);
  }
  return ReadError{std::move(message)};
}

ReadError unknown_variant_error(std::string_view tag, std::span<const std::string_view> expected) {
  std::string message = "unknown variant `" + std::string(tag) + "`, ";
  if (expected.empty()) {
    message += "there are no variants";
  } else {
    message += "expected ";
    write_name_list(message, expected);
  }
  return ReadError{std::move(message)};
}

ReadError untagged_fallback_error(std::string_view enum_name) {
  return ReadError{"data did not match any variant of untagged enum " + std::string(enum_name)};
}

}  // namespace tide_link
