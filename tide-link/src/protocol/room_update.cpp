/*
 * Reads a RoomUpdate body, buffered or in place, through one spec whose members are all optional.
 */
#include "tide_link/protocol/room_update.h"

#include "network_player_fields.h"
#include "packet_body_source.h"
#include "room_value_fields.h"
#include "tide_link/json/record_reader.h"

namespace tide_link {

// An object with none of the seven members still reads as a RoomUpdate. Optional applies to the
// member as a whole: when "permissions" is present, its map must still hold "release", "collect"
// and "remaining", or the update fails.
inline const auto& json_spec(json::JsonSpecTag<RoomUpdate>) {
  static const auto spec = json::record<RoomUpdate>(
      "RoomUpdate", json::optional_field("tags", &RoomUpdate::tags),
      json::optional_field("permissions", &RoomUpdate::permissions),
      json::optional_field("hint_cost", &RoomUpdate::hint_cost),
      json::optional_field("location_check_points", &RoomUpdate::location_check_points),
      json::optional_field("hint_points", &RoomUpdate::hint_points),
      json::optional_field("players", &RoomUpdate::players),
      json::optional_field<json::IdListReader>("checked_locations",
                                               &RoomUpdate::checked_locations));
  return spec;
}

ReadResult<RoomUpdate> read_room_update(BufferedValue body) {
  return json::read_record<RoomUpdate>(body);
}

ReadResult<RoomUpdate> read_room_update(PacketBodySource& body) {
  return json::SpecReader<RoomUpdate>::read(body);
}

}  // namespace tide_link
