#pragma once
// An Archipelago version number with its class name ("Version" on the wire).

#include <cstdint>
#include <string>
#include <string_view>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/json_writer.h"
#include "tide_link/json/read_error.h"

namespace tide_link {

struct NetworkVersion {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t build = 0;
  std::string class_name;  // JSON key "class"; kept as read, never compared

  friend bool operator==(const NetworkVersion&, const NetworkVersion&) = default;
};

// Reads the object form {"major","minor","build","class"} or the array form of four elements.
// Errors carry no position.
ReadResult<NetworkVersion> read_network_version(const BufferedValue& value);

// Appends {"major":0,"minor":6,"build":6,"class":"Version"}, keys in that order.
void write_network_version(std::string& out, const NetworkVersion& version);
void json_field_version(JsonObjectWriter& object, std::string_view key,
                        const NetworkVersion& version);

}  // namespace tide_link
