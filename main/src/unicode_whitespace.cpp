#include "kestrune_client/unicode_whitespace.h"

#include <cstddef>
#include <cstdint>

namespace kestrune_client {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The character starting at `at` and its length in bytes; a byte that starts no valid sequence
// is returned alone as U+FFFD, which is not white space.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return {0xFFFD, 1};
  }
  if (at + length > text.size()) return {0xFFFD, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
    value = (value << 6) | (next & 0x3F);
  }
  return {value, length};
}

// The length of the white-space character starting at `at`, or 0 when it is not one.
std::size_t white_space_length(std::string_view text, std::size_t at) {
  auto [c, length] = decode_at(text, at);
  return is_white_space(c) ? length : 0;
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t length = white_space_length(text, begin);
    if (length == 0) break;
    begin += length;
  }
  // Walk forward from `begin`, remembering where the last non-blank character ended.
  std::size_t end = begin;
  for (std::size_t at = begin; at < text.size();) {
    auto [c, length] = decode_at(text, at);
    at += length;
    if (!is_white_space(c)) end = at;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_unicode_whitespace(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t word_begin = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = white_space_length(text, at);
    if (length == 0) {
      at += decode_at(text, at).second;
      continue;
    }
    if (at > word_begin) words.push_back(text.substr(word_begin, at - word_begin));
    at += length;
    word_begin = at;
  }
  if (at > word_begin) words.push_back(text.substr(word_begin, at - word_begin));
  return words;
}

}  // namespace kestrune_client
