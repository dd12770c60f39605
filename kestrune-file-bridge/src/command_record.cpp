/*
 * Writes one command record as a single object in a fixed member order, emitting the scalar fields
 * directly and leaving the nested identity and effect to the write_pretty overloads.
 */
#include "kestrune_file_bridge/command_record.h"

#include "kestrune_file_bridge/delivery_records_pretty.h"

namespace kestrune_file_bridge {

tide_link::Status<std::string> write_document(PrettyWriter& out, const CommandRecord& record) {
  out.begin_object();
  out.key("version");
  out.u64(record.version);
  out.key("challenge");
  out.string(record.challenge);
  out.key("boot");
  out.string(record.boot);
  out.key("attempt");
  out.string(record.attempt);
  out.key("identity");
  write_pretty(out, record.identity);
  out.key("effect");
  write_pretty(out, record.effect);
  out.end_object();
  return tide_link::ok_status();
}

}  // namespace kestrune_file_bridge
