/*
 * Reads a version from buffered JSON and writes one back as an object, either alone or as a member
 * of another object.
 */
#include "tide_link/protocol/network_version.h"

#include "room_value_fields.h"

namespace tide_link {

ReadResult<NetworkVersion> read_network_version(const BufferedValue& value) {
  return json::read_record<NetworkVersion>(value);
}

void write_network_version(std::string& out, const NetworkVersion& version) {
  JsonObjectWriter object(out);
  json_field_u16(object, "major", version.major);
  json_field_u16(object, "minor", version.minor);
  json_field_u16(object, "build", version.build);
  json_field_string(object, "class", version.class_name);
  object.finish();
}

void json_field_version(JsonObjectWriter& object, std::string_view key,
                        const NetworkVersion& version) {
  object.write_key(key);
  // The nested object goes into the outer writer's own string, so it must directly follow its key.
  write_network_version(object.out(), version);
}

}  // namespace tide_link
