#pragma once
// The log target of the connection socket.

#include <string_view>

#include "tide_link/log.h"

namespace tide_link {

inline constexpr std::string_view kSocketLogTarget = "tide_link::connection::socket";

}  // namespace tide_link
