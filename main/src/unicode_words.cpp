/*
 * Splits UTF-8 text into words at Unicode white space. The scan tests each position for a
 * white-space character and cuts a word where one is found. The words are views into the input, so
 * the input must outlive them.
 */
#include "kestrune_client/unicode_words.h"

#include <cstddef>
#include <cstdint>

namespace kestrune_client {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The length in bytes of the white-space character at the start of `text`, 0 when it starts
// with anything else. Every white-space character is at most three bytes of UTF-8.
std::size_t white_space_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const auto continuation = [&](std::size_t i) {
    return i < text.size() && (byte(i) & 0xC0) == 0x80;
  };
  // `text` must not be empty; the splitter guarantees this by calling only while i is below the
  // size.
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return is_white_space(lead) ? 1 : 0;
  if ((lead & 0xE0) == 0xC0 && continuation(1)) {
    // For example C2 A0 gives (2 << 6) | 0x20 = 0xA0, the no-break space.
    const char32_t c = (char32_t{lead & 0x1Fu} << 6) | (byte(1) & 0x3Fu);
    return is_white_space(c) ? 2 : 0;
  }
  if ((lead & 0xF0) == 0xE0 && continuation(1) && continuation(2)) {
    const char32_t c =
        (char32_t{lead & 0x0Fu} << 12) | (char32_t{byte(1) & 0x3Fu} << 6) | (byte(2) & 0x3Fu);
    return is_white_space(c) ? 3 : 0;
  }
  // Four-byte, truncated and malformed sequences end here and count as part of a word.
  return 0;
}

}  // namespace

std::vector<std::string_view> split_unicode_whitespace(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t word_start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t space = white_space_length(text.substr(i));
    if (space == 0) {
      // One byte is enough even inside a longer character, because a continuation byte never
      // matches as white space.
      ++i;
      continue;
    }
    // The test drops empty words, so leading or doubled spaces add nothing.
    if (i > word_start) words.push_back(text.substr(word_start, i - word_start));
    i += space;
    word_start = i;
  }
  if (i > word_start) words.push_back(text.substr(word_start, i - word_start));
  return words;
}

}  // namespace kestrune_client
