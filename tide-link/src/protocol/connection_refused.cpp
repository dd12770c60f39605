/*
 * Reads a ConnectionRefused packet from a buffered body or from the packet source, and separately
 * a bare list of strings. The two packet functions share one spec.
 */
#include "tide_link/protocol/connection_refused.h"

#include "packet_body_source.h"
#include "tide_link/json/record_reader.h"

namespace tide_link {

// "errors" is a defaulted field, not a required one, so a refusal that lacks it can still be read.
inline const auto& json_spec(json::JsonSpecTag<ConnectionRefused>) {
  static const auto spec = json::record<ConnectionRefused>(
      "ConnectionRefused", json::defaulted_field("errors", &ConnectionRefused::errors));
  return spec;
}

ReadResult<ConnectionRefused> read_connection_refused(BufferedValue body) {
  return json::read_record<ConnectionRefused>(body);
}

ReadResult<ConnectionRefused> read_connection_refused(PacketBodySource& body) {
  return json::SpecReader<ConnectionRefused>::read(body);
}

ReadResult<std::vector<std::string>> read_string_list(const BufferedValue& value) {
  return json::read_buffered<json::DefaultReader<std::vector<std::string>>>(value);
}

}  // namespace tide_link
