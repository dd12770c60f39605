/*
 * Parses profile, snapshot and ack texts by passing each to the shared record reader with its own
 * record type, so all three report failures alike.
 */
#include "kestrune_file_bridge/document_readers.h"

namespace kestrune_file_bridge {

tide_link::ReadResult<Profile> parse_profile(std::string_view text) {
  return tide_link::json::read_record_document<Profile>(text);
}

tide_link::ReadResult<Snapshot> parse_snapshot(std::string_view text) {
  return tide_link::json::read_record_document<Snapshot>(text);
}

tide_link::ReadResult<Ack> parse_ack(std::string_view text) {
  return tide_link::json::read_record_document<Ack>(text);
}

}  // namespace kestrune_file_bridge
