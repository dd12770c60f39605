#pragma once
// The built-in trust anchors of wss:// connections: the public web root certificates of the
// Mozilla set (from Debian's ca-certificates), embedded at build time, one PEM text each.

#include <span>
#include <string_view>

namespace tide_link {

std::span<const std::string_view> builtin_root_certificates();

}  // namespace tide_link
