/*
 * Reads and writes the death notice that travels in the "data" member of a bounce. Reading starts
 * from a JsonValue and not from a packet body, because bounce_from has to look at the tags first.
 */
#include "tide_link/protocol/death_link.h"

#include "protocol/protocol_value_readers.h"
#include "tide_link/json/record_reader.h"

namespace tide_link {

// "time" names its own reader for epoch seconds, and "cause" is the only member that may be
// missing.
inline const auto& json_spec(json::JsonSpecTag<DeathLink>) {
  static const auto spec = json::record<DeathLink>(
      "DeathLink", json::required_field<EpochSecondsReader>("time", &DeathLink::time),
      json::optional_field("cause", &DeathLink::cause),
      json::required_field("source", &DeathLink::source));
  return spec;
}

ReadResult<DeathLink> read_death_link(const JsonValue& data) {
  return json::read_record<DeathLink>(data);
}

void write_death_link(std::string& out, const DeathLink& death) {
  JsonObjectWriter object(out);
  json_field_time(object, "time", death.time);
  json_field_opt_string(object, "cause", death.cause);
  json_field_string(object, "source", death.source);
  object.finish();
}

// The nested object is written and finished in the outer object's string before the outer one
// takes its next member.
void json_field_death_link(JsonObjectWriter& object, std::string_view key, const DeathLink& death) {
  object.write_key(key);
  write_death_link(object.out(), death);
}

}  // namespace tide_link
