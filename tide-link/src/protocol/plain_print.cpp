/*
 * Reads a print packet's required "text" member from a buffered body or straight from the frame,
 * with one spec for both.
 */
#include "tide_link/protocol/plain_print.h"

#include "packet_body_source.h"
#include "tide_link/json/record_reader.h"

namespace tide_link {

inline const auto& json_spec(json::JsonSpecTag<PlainPrint>) {
  static const auto spec =
      json::record<PlainPrint>("PlainPrint", json::required_field("text", &PlainPrint::text));
  return spec;
}

ReadResult<PlainPrint> read_plain_print(BufferedValue body) {
  return json::read_record<PlainPrint>(body);
}

// Reading advances the JsonReader behind `body`.
ReadResult<PlainPrint> read_plain_print(PacketBodySource& body) {
  return json::SpecReader<PlainPrint>::read(body);
}

}  // namespace tide_link
