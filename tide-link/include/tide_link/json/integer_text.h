#pragma once
// Integers held in strings (slot numbers as object keys or as text): one leading plus sign is
// allowed, then only the digits 0 to 9; leading zeros are fine ("007" is 7).
//
//   ""            "cannot parse integer from empty string"
//   "+", "-", "-1", " 7", "7.0"   "invalid digit found in string"
//   "4294967296"  "number too large to fit in target type"
//
// The signed form also takes one leading minus sign; below its range it fails with "number too
// small to fit in target type". Errors carry no position.

#include <cstdint>
#include <string_view>

#include "tide_link/json/read_error.h"

namespace tide_link {

ReadResult<std::uint32_t> parse_u32_text(std::string_view text);
ReadResult<std::uint64_t> parse_u64_text(std::string_view text);
ReadResult<std::int64_t> parse_i64_text(std::string_view text);

}  // namespace tide_link
