#include "kestrune_client_core/journal_file.h"

#include "kestrune_client_core/delivery_json.h"

namespace kestrune_client_core {

namespace json = tide_link::json;

inline const auto& json_spec(json::JsonSpecTag<HostSnapshot>) {
  static const auto spec = json::record<HostSnapshot>(
      "HostSnapshot", json::required_field("identity", &HostSnapshot::identity),
      json::required_field("records", &HostSnapshot::records));
  return spec;
}

inline const auto& json_spec(json::JsonSpecTag<Envelope>) {
  static const auto spec =
      json::record<Envelope>("Envelope", json::required_field("version", &Envelope::version),
                             json::required_field("snapshot", &Envelope::snapshot));
  return spec;
}

std::string serialize_envelope(const Envelope& envelope) {
  return serialize_envelope(envelope.version, envelope.snapshot.identity,
                            {envelope.snapshot.records});
}

std::string serialize_envelope(std::uint32_t version, const SessionIdentity& identity,
                               std::initializer_list<std::span<const DeliveryRecord>> runs) {
  std::string out;
  out.reserve(128);
  tide_link::JsonObjectWriter top(out);
  tide_link::json_field_u32(top, "version", version);
  top.write_key("snapshot");
  tide_link::JsonObjectWriter snapshot(out);
  snapshot.write_key("identity");
  write_json(out, identity);
  snapshot.write_key("records");
  out.push_back('[');
  bool first = true;
  for (std::span<const DeliveryRecord> run : runs) {
    for (const DeliveryRecord& record : run) {
      if (!first) out.push_back(',');
      first = false;
      write_json(out, record);
    }
  }
  out.push_back(']');
  snapshot.finish();
  top.finish();
  return out;
}

tide_link::ReadResult<Envelope> parse_envelope(std::string_view text) {
  return json::read_record_document<Envelope>(text);
}

}  // namespace kestrune_client_core
