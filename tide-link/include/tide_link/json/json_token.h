#pragma once
// JsonToken: what a reader meets at the start of one value, whatever the source (JSON text, a
// buffered value or a JSON value). A scalar carries its content; an array or object only its
// kind, so a reader can decide on it before anything of the container is read.

#include <cstdint>
#include <string_view>

namespace tide_link {

enum class JsonTokenKind : std::uint8_t {
  Null,
  Bool,
  Unsigned,  // integer 0 or more
  Signed,    // integer; negative when read from text
  Float,
  String,
  Array,
  Object,
};

struct JsonToken {
  JsonTokenKind kind = JsonTokenKind::Null;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0.0;
  // Decoded text of a string; valid until the source reads on.
  std::string_view text;

  static JsonToken null() { return {}; }
  static JsonToken of_bool(bool value) {
    JsonToken token;
    token.kind = JsonTokenKind::Bool;
    token.boolean = value;
    return token;
  }
  static JsonToken of_unsigned(std::uint64_t value) {
    JsonToken token;
    token.kind = JsonTokenKind::Unsigned;
    token.unsigned_value = value;
    return token;
  }
  static JsonToken of_signed(std::int64_t value) {
    JsonToken token;
    token.kind = JsonTokenKind::Signed;
    token.signed_value = value;
    return token;
  }
  static JsonToken of_float(double value) {
    JsonToken token;
    token.kind = JsonTokenKind::Float;
    token.float_value = value;
    return token;
  }
  static JsonToken of_string(std::string_view value) {
    JsonToken token;
    token.kind = JsonTokenKind::String;
    token.text = value;
    return token;
  }
  static JsonToken of_kind(JsonTokenKind kind) {
    JsonToken token;
    token.kind = kind;
    return token;
  }
};

}  // namespace tide_link
