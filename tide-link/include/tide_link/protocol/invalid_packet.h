#pragma once
// InvalidPacket: the server's report of a fault in one of our packets.

#include <string>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/read_error.h"

namespace tide_link {

struct InvalidPacket {
  std::string text;  // only "text" is read; the server's other members are skipped

  friend bool operator==(const InvalidPacket&, const InvalidPacket&) = default;
};

// Reads a packet body; errors carry no position.
ReadResult<InvalidPacket> read_invalid_packet(BufferedValue body);

}  // namespace tide_link
