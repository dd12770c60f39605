/*
 * Separates a buffered tagged value into its tag and its body, and resolves a tag to a variant
 * number. In an object the tag is the member named tag_key, wherever it stands, and the other
 * members form the body in their old order. In an array the first element is the tag and the rest
 * form the body.
 */
#include "tide_link/json/tagged_enum.h"

namespace tide_link::json {
namespace {

// `Value` is const BufferedValue or BufferedValue; the body's members are moved from the latter.
template <class Value>
ReadResult<TaggedParts> split(Value& value, std::string_view tag_key, std::string_view expected) {
  auto& data = value.data();
  if (auto* object = std::get_if<BufferedObject>(&data)) {
    TaggedParts parts;
    BufferedObject body;
    body.reserve(object->size());
    bool found = false;
    for (auto& member : *object) {
      if (member.key == tag_key) {
        // Only a repeated tag is refused; other repeated keys pass into the body. With a non-const
        // value, earlier members have already been moved out by the time this error returns.
        if (found) return Err(duplicate_field_error(tag_key));
        found = true;
        parts.tag = std::move(member.value);
      } else {
        body.push_back(std::move(member));
      }
    }
    if (!found) return Err(missing_field_error(tag_key));
    parts.body = BufferedValue(std::move(body));
    return parts;
  }
  if (auto* array = std::get_if<BufferedArray>(&data)) {
    // Also protects front() and the size() - 1 below, which would wrap for an empty array.
    if (array->empty()) return Err(missing_field_error(tag_key));
    TaggedParts parts;
    parts.tag = std::move(array->front());
    BufferedArray body;
    body.reserve(array->size() - 1);
    for (std::size_t i = 1; i < array->size(); ++i) body.push_back(std::move((*array)[i]));
    parts.body = BufferedValue(std::move(body));
    return parts;
  }
  return Err(invalid_type_error(token_of(value), expected));
}

}  // namespace

ReadResult<TaggedParts> split_tagged(const BufferedValue& value, std::string_view tag_key,
                                     std::string_view expected) {
  return split(value, tag_key, expected);
}

ReadResult<TaggedParts> split_tagged(BufferedValue&& value, std::string_view tag_key,
                                     std::string_view expected) {
  return split(value, tag_key, expected);
}

ReadResult<std::size_t> match_variant(const JsonToken& tag, std::span<const std::string_view> names,
                                      bool accept_index, std::size_t index_count) {
  if (tag.kind == JsonTokenKind::String) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == tag.text) return i;
    }
    return Err(unknown_variant_error(tag.text, names));
  }
  if (accept_index && tag.kind == JsonTokenKind::Unsigned) {
    // Compared at full width before the cast, so a huge index cannot be cut down to a valid one.
    // With index_count 3, 2 is accepted and 3 is refused.
    if (tag.unsigned_value < index_count) return static_cast<std::size_t>(tag.unsigned_value);
    return Err(invalid_value_error(tag, "variant index 0 <= i < " + std::to_string(index_count)));
  }
  // An unsigned tag also ends here when accept_index is false.
  return Err(invalid_type_error(tag, "variant identifier"));
}

}  // namespace tide_link::json
