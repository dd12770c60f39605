#pragma once
// White space as users type it, in any script: the Unicode White_Space characters (blanks,
// tabs, line breaks, no-break and ideographic spaces). Text is UTF-8; a byte that does not start
// a valid sequence counts as a non-blank character. Pure functions; any thread.

#include <string_view>
#include <vector>

namespace kestrune_client {

// `text` without the white space at both ends (a view into `text`).
std::string_view trim_unicode_whitespace(std::string_view text);

// The non-empty pieces of `text` between runs of white space, in order.
std::vector<std::string_view> split_unicode_whitespace(std::string_view text);

}  // namespace kestrune_client
