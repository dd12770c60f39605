#pragma once
// An Archipelago version number with its class name ("Version" on the wire).

#include <cstdint>
#include <string>

namespace tide_link {

struct NetworkVersion {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t build = 0;
  std::string class_name;  // JSON key "class"; kept as read, never compared

  friend bool operator==(const NetworkVersion&, const NetworkVersion&) = default;
};

}  // namespace tide_link
