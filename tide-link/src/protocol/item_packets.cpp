/*
 * Reads the two packets that carry items, ReceivedItems and LocationInfo, each from a buffered
 * body or the packet source. The layout of a single NetworkItem comes from network_item_fields.h,
 * so both packets read items alike.
 */
#include "tide_link/protocol/item_packets.h"

#include "network_item_fields.h"
#include "packet_body_source.h"
#include "tide_link/json/record_reader.h"

namespace tide_link {

// "index" names SizeReader outright, while "items" takes the reader that goes with its type. Both
// are required.
inline const auto& json_spec(json::JsonSpecTag<ReceivedItems>) {
  static const auto spec = json::record<ReceivedItems>(
      "ReceivedItems", json::required_field<json::SizeReader>("index", &ReceivedItems::index),
      json::required_field("items", &ReceivedItems::items));
  return spec;
}

inline const auto& json_spec(json::JsonSpecTag<LocationInfo>) {
  static const auto spec = json::record<LocationInfo>(
      "LocationInfo", json::required_field("locations", &LocationInfo::locations));
  return spec;
}

ReadResult<ReceivedItems> read_received_items(BufferedValue body) {
  return json::read_record<ReceivedItems>(body);
}

ReadResult<ReceivedItems> read_received_items(PacketBodySource& body) {
  return json::SpecReader<ReceivedItems>::read(body);
}

ReadResult<LocationInfo> read_location_info(BufferedValue body) {
  return json::read_record<LocationInfo>(body);
}

ReadResult<LocationInfo> read_location_info(PacketBodySource& body) {
  return json::SpecReader<LocationInfo>::read(body);
}

}  // namespace tide_link
