/*
 * Streams a session record into a PrettyWriter as one JSON object with its members in a fixed
 * order.
 */
#include "kestrune_file_bridge/session_record.h"

#include "kestrune_file_bridge/delivery_records_pretty.h"

namespace kestrune_file_bridge {

tide_link::Status<std::string> write_document(PrettyWriter& out, const SessionRecord& record) {
  out.begin_object();
  out.key("version");
  out.u64(record.version);
  out.key("contract");
  out.string(record.contract);
  out.key("challenge");
  out.string(record.challenge);
  out.key("identity");
  write_pretty(out, record.identity);
  // Without slot data the key is left out altogether, whereas slot data that is itself a JSON null
  // still gets its key.
  if (record.slot_data) {
    out.key("slot_data");
    out.value(*record.slot_data);
  }
  out.end_object();
  return tide_link::ok_status();
}

}  // namespace kestrune_file_bridge
