#pragma once
// Words of a typed command: the runs of characters between Unicode white space (the White_Space
// property: U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000). Bytes that are not valid UTF-8 count as word characters. Any thread.

#include <string_view>
#include <vector>

namespace kestrune_client {

// The words of `text` in order, as views into it; none for an empty or blank text.
std::vector<std::string_view> split_unicode_whitespace(std::string_view text);

}  // namespace kestrune_client
