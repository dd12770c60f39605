/*
 * Reads one text part, or a list of them, from buffered JSON through the NetworkText spec.
 */
#include "protocol/network_text_fields.h"

namespace tide_link {

ReadResult<NetworkText> read_text_part(const BufferedValue& value) {
  return json::read_record<NetworkText>(value);
}

ReadResult<std::vector<NetworkText>> read_text_parts(const BufferedValue& value) {
  return json::read_buffered<json::DefaultReader<std::vector<NetworkText>>>(value);
}

}  // namespace tide_link
