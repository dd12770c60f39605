/*
 * Writes and reads the journal's envelope, a JSON object holding a version and a snapshot of
 * identity and records. Writing from records and writing from ready-made record texts share one
 * template, so they differ just in how the array is filled. Reading goes through the field specs,
 * whose names have to match the keys that the template writes.
 */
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
  // The braces make a list of one run, which picks the overload that takes a version and an
  // identity.
  return serialize_envelope(envelope.version, envelope.snapshot.identity,
                            {envelope.snapshot.records});
}

namespace {

// The envelope around the records, which `write_records` appends comma-separated; written over
// `out`.
template <class WriteRecords>
void envelope_text(std::string& out, std::uint32_t version, const SessionIdentity& identity,
                   std::size_t size_hint, WriteRecords write_records) {
  out.clear();
  // The 128 is an allowance for the text around the records; a longer identity just makes the
  // string grow.
  out.reserve(128 + size_hint);
  tide_link::JsonObjectWriter top(out);
  tide_link::json_field_u32(top, "version", version);
  top.write_key("snapshot");
  // Both writers append to the same string, so calls must follow the order of the text, and the
  // inner object has to finish before the outer one.
  tide_link::JsonObjectWriter snapshot(out);
  snapshot.write_key("identity");
  write_json(out, identity);
  snapshot.write_key("records");
  out.push_back('[');
  write_records(out);
  out.push_back(']');
  snapshot.finish();
  top.finish();
}

}  // namespace

std::string serialize_envelope(std::uint32_t version, const SessionIdentity& identity,
                               std::initializer_list<std::span<const DeliveryRecord>> runs) {
  std::string text;
  envelope_text(text, version, identity, 0, [&](std::string& out) {
    // Kept outside both loops so that commas also fall between runs and an empty run adds none:
    // {a, b}, {}, {c} gives a,b,c.
    bool first = true;
    for (std::span<const DeliveryRecord> run : runs) {
      for (const DeliveryRecord& record : run) {
        if (!first) out.push_back(',');
        first = false;
        write_json(out, record);
      }
    }
  });
  return text;
}

std::string record_text(const DeliveryRecord& record) {
  std::string out;
  write_json(out, record);
  return out;
}

// Each text must be a whole JSON record, as record_text makes it, since it is copied in unchecked.
// No run may view `journal` itself, which is cleared before the runs are written.
void serialize_envelope_of_texts(std::string& journal, std::uint32_t version,
                                 const SessionIdentity& identity,
                                 std::initializer_list<std::span<const std::string>> runs) {
  std::size_t size = 0;
  for (std::span<const std::string> run : runs) {
    for (const std::string& record : run) size += record.size() + 1;
  }
  envelope_text(journal, version, identity, size, [&](std::string& out) {
    bool first = true;
    for (std::span<const std::string> run : runs) {
      for (const std::string& record : run) {
        if (!first) out.push_back(',');
        first = false;
        out += record;
      }
    }
  });
}

tide_link::ReadResult<Envelope> parse_envelope(std::string_view text) {
  return json::read_record_document<Envelope>(text);
}

}  // namespace kestrune_client_core
