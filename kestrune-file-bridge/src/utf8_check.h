#pragma once
// Whether bytes are well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing past
// U+10FFFF). Paths are written into documents as JSON strings, which must be UTF-8.

#include <string_view>

namespace kestrune_file_bridge {

bool is_valid_utf8(std::string_view bytes);

inline constexpr const char* kPathNotUtf8 = "path contains invalid UTF-8 characters";

}  // namespace kestrune_file_bridge
