/*
 * Reads a Connected packet into its record, from a buffered body or straight from the packet
 * source. Both functions follow the one field list in json_spec, so a field added there reaches
 * both paths.
 */
#include "tide_link/protocol/connected.h"

#include "network_player_fields.h"
#include "network_slot_fields.h"
#include "packet_body_source.h"
#include "tide_link/json/record_reader.h"

namespace tide_link {

// Every field is required. The two location lists name their reader outright, while the others
// leave the choice to the member's type. The static is built on the first call and shared by later
// ones.
inline const auto& json_spec(json::JsonSpecTag<Connected>) {
  static const auto spec = json::record<Connected>(
      "Connected", json::required_field("team", &Connected::team),
      json::required_field("slot", &Connected::slot),
      json::required_field("players", &Connected::players),
      json::required_field<json::IdListReader>("missing_locations", &Connected::missing_locations),
      json::required_field<json::IdListReader>("checked_locations", &Connected::checked_locations),
      json::required_field("slot_data", &Connected::slot_data),
      json::required_field("slot_info", &Connected::slot_info),
      json::required_field("hint_points", &Connected::hint_points));
  return spec;
}

ReadResult<Connected> read_connected(BufferedValue body) {
  return json::read_record<Connected>(body);
}

ReadResult<Connected> read_connected(PacketBodySource& body) {
  return json::SpecReader<Connected>::read(body);
}

}  // namespace tide_link
