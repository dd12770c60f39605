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
  std::string out;
  out.reserve(128);
  tide_link::JsonObjectWriter top(out);
  tide_link::json_field_u32(top, "version", envelope.version);
  top.write_key("snapshot");
  {
    tide_link::JsonObjectWriter snapshot(out);
    snapshot.write_key("identity");
    write_json(out, envelope.snapshot.identity);
    snapshot.write_key("records");
    tide_link::json_write_array(out, envelope.snapshot.records,
                                [](std::string& o, const DeliveryRecord& r) { write_json(o, r); });
    snapshot.finish();
  }
  top.finish();
  return out;
}

tide_link::ReadResult<Envelope> parse_envelope(std::string_view text) {
  return json::read_record_document<Envelope>(text);
}

}  // namespace kestrune_client_core
