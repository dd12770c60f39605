/*
 * Reads an InvalidPacket from a buffered body or straight from the packet source, with one spec
 * behind both functions.
 */
#include "tide_link/protocol/invalid_packet.h"

#include "packet_body_source.h"
#include "tide_link/json/record_reader.h"

namespace tide_link {

// "text" is required, so a packet without it gives an error and not an empty text.
inline const auto& json_spec(json::JsonSpecTag<InvalidPacket>) {
  static const auto spec = json::record<InvalidPacket>(
      "InvalidPacket", json::required_field("text", &InvalidPacket::text));
  return spec;
}

ReadResult<InvalidPacket> read_invalid_packet(BufferedValue body) {
  return json::read_record<InvalidPacket>(body);
}

ReadResult<InvalidPacket> read_invalid_packet(PacketBodySource& body) {
  return json::SpecReader<InvalidPacket>::read(body);
}

}  // namespace tide_link
