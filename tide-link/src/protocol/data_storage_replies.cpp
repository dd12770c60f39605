/*
 * Reads the two data storage answers, Retrieved and SetReply, each from a buffered body or
 * straight from the packet source. The two functions for a type share its json_spec, so both paths
 * expect the same members.
 */
#include "tide_link/protocol/data_storage_replies.h"

#include "packet_body_source.h"
#include "tide_link/json/record_reader.h"

namespace tide_link {

inline const auto& json_spec(json::JsonSpecTag<Retrieved>) {
  static const auto spec =
      json::record<Retrieved>("Retrieved", json::required_field("keys", &Retrieved::keys));
  return spec;
}

// "key" and "value" must be present, while a reply without "original_value" or "slot" is still
// accepted. A caller has to check those two before use.
inline const auto& json_spec(json::JsonSpecTag<SetReply>) {
  static const auto spec =
      json::record<SetReply>("SetReply", json::required_field("key", &SetReply::key),
                             json::required_field("value", &SetReply::value),
                             json::optional_field("original_value", &SetReply::original_value),
                             json::optional_field("slot", &SetReply::slot));
  return spec;
}

ReadResult<Retrieved> read_retrieved(BufferedValue body) {
  return json::read_record<Retrieved>(body);
}

ReadResult<Retrieved> read_retrieved(PacketBodySource& body) {
  return json::SpecReader<Retrieved>::read(body);
}

ReadResult<SetReply> read_set_reply(BufferedValue body) {
  return json::read_record<SetReply>(body);
}

// Differs from the overload above only in where the members come from; a failure is returned in
// the ReadResult in both cases.
ReadResult<SetReply> read_set_reply(PacketBodySource& body) {
  return json::SpecReader<SetReply>::read(body);
}

}  // namespace tide_link
