#pragma once
// Arithmetic on numbers the server gives us (hint points, check points and the like). A server
// can send any 64-bit value, and signed overflow is undefined behaviour, so sums clamp at the
// ends of the range instead of wrapping.

#include <cstdint>
#include <limits>

namespace tide_link {

// a + b, clamped to [INT64_MIN, INT64_MAX].
constexpr std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

// a * b, clamped to [INT64_MIN, INT64_MAX].
constexpr std::int64_t saturating_mul(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) {
    return (a < 0) == (b < 0) ? std::numeric_limits<std::int64_t>::max()
                              : std::numeric_limits<std::int64_t>::min();
  }
  return product;
}

// An unsigned count as a signed one, INT64_MAX when it does not fit.
constexpr std::int64_t saturating_to_i64(std::uint64_t value) {
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return value > max ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(value);
}

}  // namespace tide_link
