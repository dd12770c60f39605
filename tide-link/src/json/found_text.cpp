/*
 * Describes a JSON value in words, such as integer `5` or string "a", by appending to the caller's
 * string. Buffered and parsed values are first reduced to a JsonToken, so a single switch does the
 * wording for both. Strings are decoded as UTF-8 and escaped, so that control characters,
 * invisible characters and broken bytes show up in the output. Arrays and objects are named by
 * kind only.
 */
#include "tide_link/json/found_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "tide_link/json/float_text.h"

namespace tide_link {
namespace {

// Both ends belong to the range.
struct CodeRange {
  std::uint32_t first;
  std::uint32_t last;
};

// Characters shown as \u{...}: non-printable ones and combining marks.
constexpr std::array<CodeRange, 32> kEscapedRanges = {{
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0300, 0x036F},
    {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x0610, 0x061A},   {0x064B, 0x065F},
    {0x0E31, 0x0E31},   {0x0E34, 0x0E3A},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},   {0x20D0, 0x20FF},
    {0x302A, 0x302F},   {0x3099, 0x309A},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0xFFFE, 0xFFFF},   {0xE0001, 0xE0001},
    {0xE0020, 0xE007F}, {0xE0100, 0xE01EF}, {0xF0000, 0xFFFFF}, {0x100000, 0x10FFFF},
    {0x1FFFE, 0x1FFFF}, {0x2FFFE, 0x2FFFF}, {0x3FFFE, 0x3FFFF}, {0xDFFFE, 0xDFFFF},
}};

bool is_escaped(std::uint32_t code) {
  // The table isn't in code order (0x1FFFE comes after 0x100000), so a binary search would miss
  // entries.
  for (const auto& range : kEscapedRanges) {
    if (code >= range.first && code <= range.last) return true;
  }
  return false;
}

// The prefix must bring the opening brace, since only the closing one is added here.
void write_hex_escape(std::string& out, const char* prefix, std::uint32_t code) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += prefix;
  char digits[8];
  int count = 0;
  // Digits come out lowest first and are then written in reverse: 0x200B is stored as b, 0, 0, 2
  // and written as 200b. Testing at the end gives code 0 its one digit.
  do {
    digits[count++] = kHex[code & 0xF];
    code >>= 4;
  } while (code != 0);
  while (count > 0) out.push_back(digits[--count]);
  out.push_back('}');
}

// Decodes one UTF-8 sequence at `text[i]`; returns its length, or 0 when it is not valid UTF-8.
std::size_t decode_utf8(std::string_view text, std::size_t i, std::uint32_t& code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  std::uint32_t minimum = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, minimum = 0x10000;
  } else {
    // Covers continuation bytes in lead position, 0xC0 and 0xC1, which could only begin overlong
    // forms, and leads above 0xF4.
    return 0;
  }
  // The sequence is cut off by the end of the text; this check must come before the loop reads its
  // bytes.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code = (code << 6) | (byte(i + k) & 0x3Fu);
  }
  // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates, and codes past the
  // end of Unicode.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

void write_found_string(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    std::uint32_t code = 0;
    const std::size_t length = decode_utf8(text, i, code);
    if (length == 0) {
      // Only one byte is used up, so decoding resumes at the very next one: a cut-off E2 82 gives
      // \x{e2}\x{82}.
      write_hex_escape(out, "\\x{", static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    // The short escapes must be tried first, because the escape table also covers tab, newline,
    // carriage return and 0.
    switch (code) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        if (is_escaped(code)) {
          write_hex_escape(out, "\\u{", code);
        } else {
          // Copies the original bytes, so printable text comes through unchanged.
          out.append(text.substr(i, length));
        }
    }
    i += length;
  }
  out.push_back('"');
}

void write_found_text(std::string& out, const JsonToken& token) {
  switch (token.kind) {
    case JsonTokenKind::Null:
      out += "null";
      return;
    case JsonTokenKind::Bool:
      out += token.boolean ? "boolean `true`" : "boolean `false`";
      return;
    case JsonTokenKind::Unsigned:
      out += "integer `" + std::to_string(token.unsigned_value) + "`";
      return;
    case JsonTokenKind::Signed:
      out += "integer `" + std::to_string(token.signed_value) + "`";
      return;
    case JsonTokenKind::Float:
      out += "floating point `";
      // Whole floats keep their .0, so 3.0 can't be mistaken for the integer 3.
      write_float_text(out, token.float_value);
      out.push_back('`');
      return;
    case JsonTokenKind::String:
      out += "string ";
      write_found_string(out, token.text);
      return;
    case JsonTokenKind::Array:
      out += "sequence";
      return;
    case JsonTokenKind::Object:
      out += "map";
      return;
  }
}

void write_found_text(std::string& out, const BufferedValue& value) {
  write_found_text(out, token_of(value));
}

void write_found_text(std::string& out, const JsonValue& value) {
  write_found_text(out, token_of(value));
}

namespace {

// Buffered values and JSON values hold their scalars in the same variant positions.
template <class Value>
JsonToken token_of_value(const Value& value) {
  const auto& data = value.data();
  // The cases are positions in the variant, so reordering its alternatives means changing them
  // here too.
  switch (data.index()) {
    case 0:
      return JsonToken::null();
    case 1:
      return JsonToken::of_bool(std::get<1>(data));
    case 2:
      return JsonToken::of_unsigned(std::get<2>(data));
    case 3:
      return JsonToken::of_signed(std::get<3>(data));
    case 4:
      return JsonToken::of_float(std::get<4>(data));
    case 5:
      return JsonToken::of_string(std::get<5>(data));
    case 6:
      // Only the kind is passed on; the elements aren't visited, so the cost doesn't grow with the
      // array.
      return JsonToken::of_kind(JsonTokenKind::Array);
    default:
      return JsonToken::of_kind(JsonTokenKind::Object);
  }
}

}  // namespace

JsonToken token_of(const BufferedValue& value) { return token_of_value(value); }

JsonToken token_of(const JsonValue& value) { return token_of_value(value); }

}  // namespace tide_link
