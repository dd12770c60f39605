/*
 * Appends compact JSON to a string owned by the caller: scalars, escaped strings, whole value
 * trees and single members of an open object. The field helpers all go through write_key, which
 * adds the separating comma, the quoted key and the colon, and then append one value to the same
 * buffer. An absent optional is written as null, not left out. The comma state lives in
 * JsonObjectWriter, so members of one object must go through the same writer, with finish called
 * after the last.
 */
#include "tide_link/json/json_writer.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>

#include "tide_link/json/float_text.h"

namespace tide_link {
namespace {

// For each byte: 0 when written as is, else the letter of its short escape, or 'u' for \u00XX.
constexpr std::array<char, 256> make_escape_table() {
  std::array<char, 256> table{};
  // Marks all control bytes first, so that the assignments below can replace five of them with
  // their short forms. Bytes from 0x80 up stay 0, which lets UTF-8 sequences pass through
  // unchanged.
  for (int c = 0; c < 0x20; ++c) table[c] = 'u';
  table['"'] = '"';
  table['\\'] = '\\';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  return table;
}
constexpr std::array<char, 256> kEscape = make_escape_table();

}  // namespace

// Copies unescaped stretches in one append instead of byte by byte. For the three bytes a"b, the
// quote at index 1 flushes a, adds the escape and moves run_start to 2; the append after the loop
// then writes b.
void json_write_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Plain char may be signed, and a byte of 0x80 or more would then become a negative table
    // index.
    const auto byte = static_cast<unsigned char>(text[i]);
    const char escape = kEscape[byte];
    if (escape == 0) continue;
    out.append(text.data() + run_start, i - run_start);
    run_start = i + 1;
    out.push_back('\\');
    out.push_back(escape);
    if (escape == 'u') {
      out += "00";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out.push_back('"');
}

// The largest value has 20 digits, so the buffer always suffices and the error code of to_chars
// needs no check.
void json_write_u64(std::string& out, std::uint64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// The longest text is that of the minimum, 19 digits and a sign, which also fits the buffer.
void json_write_i64(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void json_write_f64(std::string& out, double value) {
  // JSON has no spelling for NaN or the infinities, so they become null and the output stays
  // parseable.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  write_float_text(out, value);
}

// Recurses once per nesting level, so stack use grows with the depth of the value. Object members
// appear in key order, the order in which JsonObject stores them.
void json_write_value(std::string& out, const JsonValue& value) {
  const auto& data = value.data();
  switch (data.index()) {
    case 0:
      out += "null";
      return;
    case 1:
      out += std::get<1>(data) ? "true" : "false";
      return;
    case 2:
      json_write_u64(out, std::get<2>(data));
      return;
    case 3:
      json_write_i64(out, std::get<3>(data));
      return;
    case 4:
      json_write_f64(out, std::get<4>(data));
      return;
    case 5:
      json_write_string(out, std::get<5>(data));
      return;
    case 6:
      json_write_array(out, std::get<6>(data), [](std::string& o, const JsonValue& element) {
        json_write_value(o, element);
      });
      return;
    default: {
      // Each nested object gets its own writer, so its comma state does not disturb that of the
      // enclosing object.
      JsonObjectWriter object(out);
      for (const auto& [key, member] : std::get<7>(data)) {
        object.write_key(key);
        json_write_value(out, member);
      }
      object.finish();
    }
  }
}

// Must be followed by exactly one value before the next key. Keys are escaped like any other
// string, but repeated keys are not detected.
void JsonObjectWriter::write_key(std::string_view key) {
  if (!first_member_) out_.push_back(',');
  first_member_ = false;
  json_write_string(out_, key);
  out_.push_back(':');
}

void json_field_string(JsonObjectWriter& object, std::string_view key, std::string_view value) {
  object.write_key(key);
  json_write_string(object.out(), value);
}

void json_field_str(JsonObjectWriter& object, std::string_view key, const char* text,
                    std::size_t length) {
  json_field_string(object, key, std::string_view(text, length));
}

void json_field_interned(JsonObjectWriter& object, std::string_view key, InternedString value) {
  json_field_string(object, key, value.view());
}

// An absent value gives null while an empty string gives "", so a reader can tell them apart.
void json_field_opt_string(JsonObjectWriter& object, std::string_view key,
                           const std::optional<std::string>& value) {
  object.write_key(key);
  if (value) {
    json_write_string(object.out(), *value);
  } else {
    object.out() += "null";
  }
}

void json_field_opt_interned(JsonObjectWriter& object, std::string_view key,
                             const std::optional<InternedString>& value) {
  object.write_key(key);
  if (value) {
    json_write_string(object.out(), value->view());
  } else {
    object.out() += "null";
  }
}

void json_field_bool(JsonObjectWriter& object, std::string_view key, bool value) {
  object.write_key(key);
  object.out() += value ? "true" : "false";
}

// The byte widens to 64 bits on the way, so 65 is written as the number 65 and not as the
// character A.
void json_field_u8(JsonObjectWriter& object, std::string_view key, std::uint8_t value) {
  object.write_key(key);
  json_write_u64(object.out(), value);
}

void json_field_opt_u8(JsonObjectWriter& object, std::string_view key,
                       std::optional<std::uint8_t> value) {
  object.write_key(key);
  if (value) {
    json_write_u64(object.out(), *value);
  } else {
    object.out() += "null";
  }
}

// Writes a single character without number formatting, so the caller must keep the digit within 0
// to 9; 10 would produce a colon. The assert checks this only in builds without NDEBUG.
void json_field_digit(JsonObjectWriter& object, std::string_view key, std::uint8_t digit) {
  assert(digit <= 9);
  object.write_key(key);
  object.out().push_back(static_cast<char>('0' + digit));
}

// The code must be below 100, again checked only by the assert. There is no zero padding: 7 is
// written as 7, not 07.
void json_field_status_code(JsonObjectWriter& object, std::string_view key, std::uint8_t code) {
  assert(code < 100);
  object.write_key(key);
  json_write_u64(object.out(), code);
}

void json_field_u16(JsonObjectWriter& object, std::string_view key, std::uint16_t value) {
  object.write_key(key);
  json_write_u64(object.out(), value);
}

void json_field_u32(JsonObjectWriter& object, std::string_view key, std::uint32_t value) {
  object.write_key(key);
  json_write_u64(object.out(), value);
}

void json_field_i64(JsonObjectWriter& object, std::string_view key, std::int64_t value) {
  object.write_key(key);
  json_write_i64(object.out(), value);
}

// A value that is not finite still writes its key, followed by null.
void json_field_f64(JsonObjectWriter& object, std::string_view key, double value) {
  object.write_key(key);
  json_write_f64(object.out(), value);
}

void json_field_value(JsonObjectWriter& object, std::string_view key, const JsonValue& value) {
  object.write_key(key);
  json_write_value(object.out(), value);
}

// An absent value and a present JSON null produce the same output, so the difference is lost to
// whoever reads it back.
void json_field_opt_value(JsonObjectWriter& object, std::string_view key,
                          const std::optional<JsonValue>& value) {
  object.write_key(key);
  if (value) {
    json_write_value(object.out(), *value);
  } else {
    object.out() += "null";
  }
}

namespace {
// Shared by the required and the optional list, so both escape their elements alike.
void write_string_array(std::string& out, std::span<const std::string> values) {
  json_write_array(out, values,
                   [](std::string& o, const std::string& v) { json_write_string(o, v); });
}
}  // namespace

void json_field_string_list(JsonObjectWriter& object, std::string_view key,
                            std::span<const std::string> values) {
  object.write_key(key);
  write_string_array(object.out(), values);
}

void json_field_opt_string_list(JsonObjectWriter& object, std::string_view key,
                                const std::optional<std::vector<std::string>>& values) {
  object.write_key(key);
  if (values) {
    write_string_array(object.out(), *values);
  } else {
    object.out() += "null";
  }
}

// An absent list is null as a whole; the array writer runs only when there is a list.
void json_field_opt_interned_list(JsonObjectWriter& object, std::string_view key,
                                  const std::optional<std::vector<InternedString>>& values) {
  object.write_key(key);
  if (!values) {
    object.out() += "null";
    return;
  }
  json_write_array(object.out(), *values,
                   [](std::string& o, InternedString v) { json_write_string(o, v.view()); });
}

// Elements are formatted as integers, never through double, so values beyond 2^53 keep all their
// digits.
void json_field_i64_list(JsonObjectWriter& object, std::string_view key,
                         std::span<const std::int64_t> values) {
  object.write_key(key);
  json_write_array(object.out(), values,
                   [](std::string& o, std::int64_t v) { json_write_i64(o, v); });
}

void json_field_value_list(JsonObjectWriter& object, std::string_view key,
                           std::span<const JsonValue> values) {
  object.write_key(key);
  json_write_array(object.out(), values,
                   [](std::string& o, const JsonValue& v) { json_write_value(o, v); });
}

}  // namespace tide_link
