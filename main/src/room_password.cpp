/*
 * Reads the room password from the environment and accepts it only as well-formed UTF-8. An unset
 * variable and a malformed value both give nullopt, so the caller cannot tell them apart.
 */
#include "kestrune_client/room_password.h"

#include <cstdint>
#include <cstdlib>

namespace kestrune_client {

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t length = 0;
    std::uint32_t min = 0;
    std::uint32_t value = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      // `min` is the smallest code point that needs this length. The bytes C0 80 decode to 0,
      // below 0x80, and are refused as overlong.
      length = 2, min = 0x80, value = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, min = 0x800, value = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, min = 0x10000, value = lead & 0x07u;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3Fu);
    }
    // Surrogates are refused too: ED A0 80 decodes to 0xD800.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::optional<std::string> room_password_from_environment() {
  const char* value = std::getenv("AP_PASSWORD");
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace kestrune_client
