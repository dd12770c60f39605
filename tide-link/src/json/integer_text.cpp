/*
 * Turns decimal text into unsigned 32-bit, unsigned 64-bit or signed 64-bit integers, or into an
 * error with one of four fixed texts. The parsers strip at most one sign, then pass the rest to a
 * shared digit loop along with the largest magnitude allowed and the text to report beyond it.
 */
#include "tide_link/json/integer_text.h"

#include <limits>

namespace tide_link {
namespace {

constexpr const char* kEmpty = "cannot parse integer from empty string";
constexpr const char* kInvalidDigit = "invalid digit found in string";
constexpr const char* kTooLarge = "number too large to fit in target type";
constexpr const char* kTooSmall = "number too small to fit in target type";

// Digits only, accumulated towards `limit`; the caller has removed the sign.
ReadResult<std::uint64_t> parse_digits(std::string_view digits, std::uint64_t limit,
                                       const char* overflow) {
  if (digits.empty()) return read_error(kInvalidDigit);
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return read_error(kInvalidDigit);
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Overflow is reported where it happens, before later bytes are looked at.
    if (value > (limit - digit) / 10) return read_error(overflow);
    // Cannot wrap, because the check above is value * 10 + digit <= limit rearranged. With limit
    // 4294967295 and value 429496729, digit 5 passes but digit 6 is refused, since (limit - 6) /
    // 10 is 429496728.
    value = value * 10 + digit;
  }
  return value;
}

ReadResult<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t limit) {
  if (text.empty()) return read_error(kEmpty);
  // Only one plus is dropped, so "+" and "+-1" both end as an invalid digit.
  if (text.front() == '+') text.remove_prefix(1);
  return parse_digits(text, limit, kTooLarge);
}

}  // namespace

ReadResult<std::uint32_t> parse_u32_text(std::string_view text) {
  auto value = parse_unsigned(text, std::numeric_limits<std::uint32_t>::max());
  if (!value) return Err(std::move(value).error());
  return static_cast<std::uint32_t>(*value);
}

ReadResult<std::uint64_t> parse_u64_text(std::string_view text) {
  return parse_unsigned(text, std::numeric_limits<std::uint64_t>::max());
}

ReadResult<std::int64_t> parse_i64_text(std::string_view text) {
  if (text.empty()) return read_error(kEmpty);
  if (text.front() == '-') {
    constexpr std::uint64_t kMagnitudeLimit = std::uint64_t{1} << 63;
    auto magnitude = parse_digits(text.substr(1), kMagnitudeLimit, kTooSmall);
    if (!magnitude) return Err(std::move(magnitude).error());
    // Negated while still unsigned, because a magnitude of 2^63, the one for the minimum, has no
    // positive signed counterpart.
    return static_cast<std::int64_t>(0 - *magnitude);
  }
  auto value = parse_unsigned(text, std::numeric_limits<std::int64_t>::max());
  if (!value) return Err(std::move(value).error());
  return static_cast<std::int64_t>(*value);
}

}  // namespace tide_link
