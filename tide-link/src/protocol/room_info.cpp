/*
 * Reads a RoomInfo body either from a buffered value or in place from the frame's text. Both
 * overloads use the same spec, so a member added there reaches both paths. The other functions
 * read interned sets and checksum maps through the default readers of those types.
 */
#include "tide_link/protocol/room_info.h"

#include "packet_body_source.h"
#include "protocol_value_readers.h"
#include "room_value_fields.h"
#include "tide_link/json/record_reader.h"

namespace tide_link {

// All eleven members are required, so leaving one out fails the packet. "time" can fail even when
// it is a number, as EpochSecondsReader passes on the error of the time point conversion.
inline const auto& json_spec(json::JsonSpecTag<RoomInfo>) {
  static const auto spec = json::record<RoomInfo>(
      "RoomInfo", json::required_field("version", &RoomInfo::version),
      json::required_field("generator_version", &RoomInfo::generator_version),
      json::required_field("tags", &RoomInfo::tags),
      json::required_field("password", &RoomInfo::password),
      json::required_field("permissions", &RoomInfo::permissions),
      json::required_field("hint_cost", &RoomInfo::hint_cost),
      json::required_field("location_check_points", &RoomInfo::location_check_points),
      json::required_field("games", &RoomInfo::games),
      json::required_field("datapackage_checksums", &RoomInfo::datapackage_checksums),
      json::required_field("seed_name", &RoomInfo::seed_name),
      json::required_field<EpochSecondsReader>("time", &RoomInfo::time));
  return spec;
}

ReadResult<RoomInfo> read_room_info(BufferedValue body) {
  return json::read_record<RoomInfo>(body);
}

// An error from here is not reported by decode_server_frame, which drops it and decodes the frame
// again through the buffered overload.
ReadResult<RoomInfo> read_room_info(PacketBodySource& body) {
  return json::SpecReader<RoomInfo>::read(body);
}

ReadResult<InternedSet> read_interned_set(const BufferedValue& value) {
  return json::read_buffered<json::DefaultReader<InternedSet>>(value);
}

ReadResult<std::optional<InternedSet>> read_optional_interned_set(const BufferedValue& value) {
  return json::read_buffered<json::DefaultReader<std::optional<InternedSet>>>(value);
}

ReadResult<ChecksumMap> read_checksum_map(const BufferedValue& value) {
  return json::read_buffered<json::DefaultReader<ChecksumMap>>(value);
}

}  // namespace tide_link
