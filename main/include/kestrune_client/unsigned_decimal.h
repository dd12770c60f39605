#pragma once
// Reading an unsigned 64-bit decimal number the way the command line and the typed commands
// accept it: an optional leading "+", then one or more ASCII digits, nothing else. Any thread.

#include <cstdint>
#include <string_view>

#include "tide_link/result.h"

namespace kestrune_client {

inline constexpr std::string_view kEmptyNumberText = "cannot parse integer from empty string";
inline constexpr std::string_view kInvalidDigitText = "invalid digit found in string";
inline constexpr std::string_view kNumberTooLargeText = "number too large to fit in target type";

// The number, or one of the three texts above: the empty text for "", the invalid-digit text
// for a lone "+", a "-" or any other character, the too-large text for a value above
// 18,446,744,073,709,551,615.
tide_link::Result<std::uint64_t> parse_unsigned_decimal(std::string_view text);

}  // namespace kestrune_client
