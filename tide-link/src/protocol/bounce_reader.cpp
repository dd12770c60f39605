// Reading a Bounced packet and recognising a death notice in it.
#include <string>
#include <utility>

#include "packet_body_source.h"
#include "tide_link/json/record_reader.h"
#include "tide_link/protocol/bounce.h"

namespace tide_link {

// All four members are optional, so a packet need not name its games, slots, tags or data.
inline const auto& json_spec(json::JsonSpecTag<InternalBounced>) {
  static const auto spec = json::record<InternalBounced>(
      "InternalBounced", json::optional_field("games", &InternalBounced::games),
      json::optional_field("slots", &InternalBounced::slots),
      json::optional_field("tags", &InternalBounced::tags),
      json::optional_field("data", &InternalBounced::data));
  return spec;
}

ReadResult<InternalBounced> read_internal_bounced(BufferedValue body) {
  return json::read_record<InternalBounced>(body);
}

namespace {

// A death notice's data must fit: it is not read as a plain message instead.
ReadResult<Bounce> bounce_from(ReadResult<InternalBounced> read) {
  // A failed read passes on with its error unchanged; the record is touched only after this check.
  if (!read) return Err(std::move(read).error());
  InternalBounced& bounced = *read;
  // Data stays behind in the record for now, because the tags decide how it is read. The payload
  // starts as an empty plain message.
  Bounce bounce{std::move(bounced.games), std::move(bounced.slots), std::move(bounced.tags),
                BounceData{}};
  // Looks in bounce.tags, since bounced.tags has been moved from by now. Absent tags mean a plain
  // message.
  const bool death_notice = bounce.tags && bounce.tags->contains(std::string(kDeathLinkTag));
  if (!death_notice) {
    bounce.payload = BounceData{std::move(bounced.data)};
    return bounce;
  }
  // Missing data becomes a default JsonValue and goes through read_death_link like any other, so
  // that reader decides and supplies the error.
  auto death = read_death_link(bounced.data.value_or(JsonValue()));
  if (!death) return Err(std::move(death).error());
  bounce.payload = std::move(*death);
  return bounce;
}

}  // namespace

ReadResult<Bounce> read_bounced(BufferedValue body) {
  return bounce_from(read_internal_bounced(std::move(body)));
}

// Takes the record straight from the packet source. Both overloads end in bounce_from, so a death
// notice is recognised in the same way on either path.
ReadResult<Bounce> read_bounced(PacketBodySource& body) {
  return bounce_from(json::SpecReader<InternalBounced>::read(body));
}

}  // namespace tide_link
