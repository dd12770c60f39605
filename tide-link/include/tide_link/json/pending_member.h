#pragma once
// Members of an object being read into a JsonValue, before they are sorted into a JsonObject.
// Not for direct use: the text reader (json_lexer.h) stacks them up and assembles each object.

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "tide_link/json/json_value.h"

namespace tide_link::json_detail {

// A key is kept as a range of the text, or of the decoded bytes of keys that held escapes, so
// that its string is made only once, in key order, when the object is assembled.
struct PendingMember {
  // The value is made from `value_arguments` in place.
  template <class... ValueArguments>
  PendingMember(std::size_t begin, std::size_t size, bool escaped,
                ValueArguments&&... value_arguments)
      : key_begin(begin),
        key_size(size),
        key_escaped(escaped),
        value(std::forward<ValueArguments>(value_arguments)...) {}

  std::size_t key_begin;
  std::size_t key_size;
  bool key_escaped;
  JsonValue value;
};

// Moves the members' values into an object of their keys in byte order, the later of equal keys
// kept. `text` and `escaped_keys` are what the members' key ranges refer to.
JsonObject assemble_object(std::span<PendingMember> members, std::string_view text,
                           std::string_view escaped_keys);

}  // namespace tide_link::json_detail
