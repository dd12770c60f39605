#pragma once
// The compact JSON writer: no whitespace anywhere; strings escape only the quotation mark, the
// backslash and bytes below 0x20 (\b \t \n \f \r by letter, the others as \u00XX with lower-case
// hex); slash, 0x7F and non-ASCII bytes are written unchanged. Floats use the float text; a
// non-finite float is written null. JSON value objects come out in their sorted key order; hash
// sets and hash maps in their own iteration order.
//
// Writing a record:
//
//   std::string out;
//   JsonObjectWriter object(out);            // writes "{"
//   json_field_str(object, "cmd", "Say");    // first member: no comma
//   json_field_string(object, "text", text);
//   object.finish();                         // writes "}"
//
// Nothing here fails: the text is built in memory. Plain functions over the caller's buffer; any
// thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tide_link/interned_string.h"
#include "tide_link/json/json_value.h"

namespace tide_link {

// Appends `text` as a quoted, escaped JSON string.
void json_write_string(std::string& out, std::string_view text);
// Appends `value` in compact form.
void json_write_value(std::string& out, const JsonValue& value);
// Appends an integer in decimal, or a float by the float text (null when not finite).
void json_write_u64(std::string& out, std::uint64_t value);
void json_write_i64(std::string& out, std::int64_t value);
void json_write_f64(std::string& out, double value);

// One object being written: the output buffer and whether a member was written yet.
class JsonObjectWriter {
 public:
  // Writes "{" to `out`.
  explicit JsonObjectWriter(std::string& out) : out_(out) { out_.push_back('{'); }
  // Writes "}"; call once, after the last member.
  void finish() { out_.push_back('}'); }

  // Starts a member: a comma unless it is the first, the key, a colon. The caller then writes
  // the value into out(). Member writers of other libraries build on this.
  void write_key(std::string_view key);

  std::string& out() { return out_; }
  bool first_member() const { return first_member_; }

 private:
  std::string& out_;
  bool first_member_ = true;
};

// Appends a JSON array: each element written by `write_element(out, element)`.
template <class Range, class WriteElement>
void json_write_array(std::string& out, const Range& elements, WriteElement write_element) {
  out.push_back('[');
  bool first = true;
  for (const auto& element : elements) {
    if (!first) out.push_back(',');
    first = false;
    write_element(out, element);
  }
  out.push_back(']');
}

// Member writers: the key, then the value in the form of its type.
void json_field_string(JsonObjectWriter& object, std::string_view key, std::string_view value);
void json_field_str(JsonObjectWriter& object, std::string_view key, const char* text,
                    std::size_t length);
void json_field_interned(JsonObjectWriter& object, std::string_view key, InternedString value);
void json_field_opt_string(JsonObjectWriter& object, std::string_view key,
                           const std::optional<std::string>& value);
void json_field_opt_interned(JsonObjectWriter& object, std::string_view key,
                             const std::optional<InternedString>& value);
void json_field_bool(JsonObjectWriter& object, std::string_view key, bool value);
void json_field_u8(JsonObjectWriter& object, std::string_view key, std::uint8_t value);
void json_field_opt_u8(JsonObjectWriter& object, std::string_view key,
                       std::optional<std::uint8_t> value);
// One decimal digit; `digit` must be 0 to 9.
void json_field_digit(JsonObjectWriter& object, std::string_view key, std::uint8_t digit);
// A status code below 100, in decimal.
void json_field_status_code(JsonObjectWriter& object, std::string_view key, std::uint8_t code);
void json_field_u16(JsonObjectWriter& object, std::string_view key, std::uint16_t value);
void json_field_u32(JsonObjectWriter& object, std::string_view key, std::uint32_t value);
void json_field_i64(JsonObjectWriter& object, std::string_view key, std::int64_t value);
// Null when not finite.
void json_field_f64(JsonObjectWriter& object, std::string_view key, double value);
void json_field_value(JsonObjectWriter& object, std::string_view key, const JsonValue& value);
void json_field_opt_value(JsonObjectWriter& object, std::string_view key,
                          const std::optional<JsonValue>& value);
void json_field_string_list(JsonObjectWriter& object, std::string_view key,
                            std::span<const std::string> values);
void json_field_opt_string_list(JsonObjectWriter& object, std::string_view key,
                                const std::optional<std::vector<std::string>>& values);
void json_field_opt_interned_list(JsonObjectWriter& object, std::string_view key,
                                  const std::optional<std::vector<InternedString>>& values);
void json_field_i64_list(JsonObjectWriter& object, std::string_view key,
                         std::span<const std::int64_t> values);
void json_field_value_list(JsonObjectWriter& object, std::string_view key,
                           std::span<const JsonValue> values);

// Sets and maps are written in their own iteration order (any range of InternedString,
// std::uint32_t, or pairs of InternedString and std::int64_t / std::string and JsonValue).
template <class InternedSet>
void json_field_interned_set(JsonObjectWriter& object, std::string_view key,
                             const InternedSet& values) {
  object.write_key(key);
  json_write_array(object.out(), values, [](std::string& out, InternedString value) {
    json_write_string(out, value.view());
  });
}
template <class U32Set>
void json_field_u32_set(JsonObjectWriter& object, std::string_view key, const U32Set& values) {
  object.write_key(key);
  json_write_array(object.out(), values,
                   [](std::string& out, std::uint32_t value) { json_write_u64(out, value); });
}
template <class InternedI64Map>
void json_field_interned_i64_map(JsonObjectWriter& object, std::string_view key,
                                 const InternedI64Map& entries) {
  object.write_key(key);
  JsonObjectWriter map(object.out());
  for (const auto& [name, id] : entries) {
    map.write_key(InternedString(name).view());
    json_write_i64(map.out(), id);
  }
  map.finish();
}
template <class StringValueMap>
void json_field_string_value_map(JsonObjectWriter& object, std::string_view key,
                                 const StringValueMap& entries) {
  object.write_key(key);
  JsonObjectWriter map(object.out());
  for (const auto& [name, value] : entries) {
    map.write_key(name);
    json_write_value(map.out(), value);
  }
  map.finish();
}

}  // namespace tide_link
