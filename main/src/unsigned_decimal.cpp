/*
 * Parses a decimal number into 64 bits, with separate errors for empty text, a bad digit and
 * overflow.
 */
#include "kestrune_client/unsigned_decimal.h"

#include <limits>
#include <string>

namespace kestrune_client {

tide_link::Result<std::uint64_t> parse_unsigned_decimal(std::string_view text) {
  if (text.empty()) return tide_link::Err(std::string(kEmptyNumberText));
  // Only one plus sign is dropped: "+" alone and "++5" are both invalid digits.
  if (text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return tide_link::Err(std::string(kInvalidDigitText));
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  // Left to right, the first fault found is the one reported.
  for (const char c : text) {
    if (c < '0' || c > '9') return tide_link::Err(std::string(kInvalidDigitText));
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying, so nothing wraps: after 1844674407370955161 a final 5 is
    // accepted and a 6 is too large.
    if (value > (kMax - digit) / 10) return tide_link::Err(std::string(kNumberTooLargeText));
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace kestrune_client
