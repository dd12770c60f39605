/*
 * Reads a printed message into NetworkPrint, whose variants are told apart by the "type" member of
 * the body. A json_spec for each variant lists its fields, and network_print_spec ties the type
 * names to readers built on those specs. Both read_network_print overloads use that one table, so
 * a buffered body and a packet source choose variants by the same rules. A type that the table
 * does not name goes to read_unknown_print.
 */
#include "packet_body_source.h"
#include "protocol/network_item_fields.h"
#include "protocol/network_text_fields.h"
#include "tide_link/protocol/network_print.h"

namespace tide_link {

namespace print_specs {

using P = NetworkPrint;
using json::required_field;

// Puts the required "data" field ahead of the variant's own, so no spec below has to repeat it.
// ItemSend passes two fields and gets a record of three; Tutorial passes none and gets a record of
// one.
template <class Variant, class... Fields>
auto variant_spec(std::string_view name, Fields... fields) {
  return json::variant_record<Variant>("NetworkPrint", name, required_field("data", &Variant::data),
                                       fields...);
}

}  // namespace print_specs

// The tag type selects this overload, so adding a variant means adding a spec here and an entry in
// network_print_spec. The using directive stays inside the function and keeps the short names out
// of the namespace.
inline const auto& json_spec(json::JsonSpecTag<NetworkPrint::ItemSend>) {
  using namespace print_specs;
  static const auto spec =
      variant_spec<P::ItemSend>("ItemSend", required_field("receiving", &P::ItemSend::receiving),
                                required_field("item", &P::ItemSend::item));
  return spec;
}
// Has the fields of ItemSend and also a required "team".
inline const auto& json_spec(json::JsonSpecTag<NetworkPrint::ItemCheat>) {
  using namespace print_specs;
  static const auto spec = variant_spec<P::ItemCheat>(
      "ItemCheat", required_field("receiving", &P::ItemCheat::receiving),
      required_field("item", &P::ItemCheat::item), required_field("team", &P::ItemCheat::team));
  return spec;
}
// Has the fields of ItemSend and also a required "found".
inline const auto& json_spec(json::JsonSpecTag<NetworkPrint::Hint>) {
  using namespace print_specs;
  static const auto spec = variant_spec<P::Hint>(
      "Hint", required_field("receiving", &P::Hint::receiving),
      required_field("item", &P::Hint::item), required_field("found", &P::Hint::found));
  return spec;
}
// Requires the same fields as TagsChanged, so only "type" separates the two.
inline const auto& json_spec(json::JsonSpecTag<NetworkPrint::Join>) {
  using namespace print_specs;
  static const auto spec = variant_spec<P::Join>("Join", required_field("team", &P::Join::team),
                                                 required_field("slot", &P::Join::slot),
                                                 required_field("tags", &P::Join::tags));
  return spec;
}
// Unlike Join, it asks for no tags.
inline const auto& json_spec(json::JsonSpecTag<NetworkPrint::Part>) {
  using namespace print_specs;
  static const auto spec = variant_spec<P::Part>("Part", required_field("team", &P::Part::team),
                                                 required_field("slot", &P::Part::slot));
  return spec;
}
inline const auto& json_spec(json::JsonSpecTag<NetworkPrint::Chat>) {
  using namespace print_specs;
  static const auto spec = variant_spec<P::Chat>("Chat", required_field("team", &P::Chat::team),
                                                 required_field("slot", &P::Chat::slot),
                                                 required_field("message", &P::Chat::message));
  return spec;
}
// Has a message but no team or slot, unlike Chat.
inline const auto& json_spec(json::JsonSpecTag<NetworkPrint::ServerChat>) {
  using namespace print_specs;
  static const auto spec =
      variant_spec<P::ServerChat>("ServerChat", required_field("message", &P::ServerChat::message));
  return spec;
}
// The field pack is empty, so "data" is the whole record.
inline const auto& json_spec(json::JsonSpecTag<NetworkPrint::Tutorial>) {
  using namespace print_specs;
  static const auto spec = variant_spec<P::Tutorial>("Tutorial");
  return spec;
}
inline const auto& json_spec(json::JsonSpecTag<NetworkPrint::TagsChanged>) {
  using namespace print_specs;
  static const auto spec = variant_spec<P::TagsChanged>(
      "TagsChanged", required_field("team", &P::TagsChanged::team),
      required_field("slot", &P::TagsChanged::slot), required_field("tags", &P::TagsChanged::tags));
  return spec;
}
inline const auto& json_spec(json::JsonSpecTag<NetworkPrint::CommandResult>) {
  using namespace print_specs;
  static const auto spec = variant_spec<P::CommandResult>("CommandResult");
  return spec;
}
inline const auto& json_spec(json::JsonSpecTag<NetworkPrint::AdminCommandResult>) {
  using namespace print_specs;
  static const auto spec = variant_spec<P::AdminCommandResult>("AdminCommandResult");
  return spec;
}
// Goal, Release and Collect ask for the same fields, and just the type name tells which event took
// place.
inline const auto& json_spec(json::JsonSpecTag<NetworkPrint::Goal>) {
  using namespace print_specs;
  static const auto spec = variant_spec<P::Goal>("Goal", required_field("team", &P::Goal::team),
                                                 required_field("slot", &P::Goal::slot));
  return spec;
}
inline const auto& json_spec(json::JsonSpecTag<NetworkPrint::Release>) {
  using namespace print_specs;
  static const auto spec =
      variant_spec<P::Release>("Release", required_field("team", &P::Release::team),
                               required_field("slot", &P::Release::slot));
  return spec;
}
inline const auto& json_spec(json::JsonSpecTag<NetworkPrint::Collect>) {
  using namespace print_specs;
  static const auto spec =
      variant_spec<P::Collect>("Collect", required_field("team", &P::Collect::team),
                               required_field("slot", &P::Collect::slot));
  return spec;
}
// "countdown" is required next to "data", so the number need not be taken from the printed text.
inline const auto& json_spec(json::JsonSpecTag<NetworkPrint::Countdown>) {
  using namespace print_specs;
  static const auto spec = variant_spec<P::Countdown>(
      "Countdown", required_field("countdown", &P::Countdown::countdown));
  return spec;
}
// Has no entry in the table of type names; only the fallback reader uses this spec.
inline const auto& json_spec(json::JsonSpecTag<NetworkPrint::Unknown>) {
  using namespace print_specs;
  static const auto spec = variant_spec<P::Unknown>("Unknown");
  return spec;
}

namespace {

// The fallback keeps only "data", and takes the object form only.
ReadResult<NetworkPrint> read_unknown_print(const BufferedValue& body) {
  // Checked before the record reader gets the body, because records can also be read from arrays,
  // by position. An array is turned away here with a type error that names the variant.
  if (body.if_object() == nullptr) {
    return Err(invalid_type_error(token_of(body), "struct variant NetworkPrint::Unknown"));
  }
  return json::read_variant_record<NetworkPrint, NetworkPrint::Unknown>(body);
}

// The table is a function static, built on the first read and shared by both overloads afterwards.
const json::TaggedEnumSpec<NetworkPrint>& network_print_spec() {
  using json::read_variant_record;
  using P = NetworkPrint;
  // The names must match the "type" strings exactly. As accept_index lets a number stand for the
  // type, the order of the entries counts too: ItemSend is at position 0 and Countdown at 14, so
  // new entries belong at the end.
  static const json::TaggedEnumSpec<NetworkPrint> spec(
      "NetworkPrint", "type",
      {
          {"ItemSend", &read_variant_record<P, P::ItemSend>},
          {"ItemCheat", &read_variant_record<P, P::ItemCheat>},
          {"Hint", &read_variant_record<P, P::Hint>},
          {"Join", &read_variant_record<P, P::Join>},
          {"Part", &read_variant_record<P, P::Part>},
          {"Chat", &read_variant_record<P, P::Chat>},
          {"ServerChat", &read_variant_record<P, P::ServerChat>},
          {"Tutorial", &read_variant_record<P, P::Tutorial>},
          {"TagsChanged", &read_variant_record<P, P::TagsChanged>},
          {"CommandResult", &read_variant_record<P, P::CommandResult>},
          {"AdminCommandResult", &read_variant_record<P, P::AdminCommandResult>},
          {"Goal", &read_variant_record<P, P::Goal>},
          {"Release", &read_variant_record<P, P::Release>},
          {"Collect", &read_variant_record<P, P::Collect>},
          {"Countdown", &read_variant_record<P, P::Countdown>},
      },
      {.accept_index = true, .fallback = &read_unknown_print});
  return spec;
}

}  // namespace

// Takes a body that is already held as a buffered value, and leaves it unchanged.
ReadResult<NetworkPrint> read_network_print(const BufferedValue& body) {
  return network_print_spec().read_buffered(body);
}

// Takes the packet source by non-const reference, since reading may move it forward; it should not
// be taken as unread afterwards.
ReadResult<NetworkPrint> read_network_print(PacketBodySource& body) {
  return network_print_spec().read(body);
}

}  // namespace tide_link
