#pragma once
// A packet body read straight from the frame's text, for packets whose command comes first (as
// servers send them): the record reader walks the members that follow the command, in place,
// with no buffered copy of the packet.
//
// It reads as a TextSource over an object or array whose opening bracket and command are already
// consumed. A second "cmd" member fails. Its errors are not those of the buffered reading (no
// "duplicate field `cmd`" before the value, text positions, "trailing characters" for a long
// array form): a caller that fails here decodes the frame again through the buffered body, whose
// errors are the ones reported.

#include <string_view>
#include <utility>

#include "tide_link/json/json_conversion.h"
#include "tide_link/json/read_error_texts.h"
#include "tide_link/json/value_source.h"
#include "tide_link/protocol/server_message.h"

namespace tide_link {

class PacketBodySource {
 public:
  static constexpr bool kIsText = true;

  // `form` is JsonTokenKind::Object or JsonTokenKind::Array: the packet's container.
  PacketBodySource(JsonReader& reader, JsonTokenKind form) : reader_(&reader), form_(form) {}

  ReadResult<JsonToken> token() const { return JsonToken::of_kind(form_); }
  ReadResult<bool> take_null() const { return false; }
  std::size_t size_hint() const { return 0; }

  // The container is open and the command read: the next element or member needs its comma.
  ReadStatus begin_array() { return ok_status(); }
  ReadResult<bool> next_element() { return json_array_has_next(*reader_, first_); }
  json::TextSource element() { return json::TextSource(*reader_); }
  ReadStatus end_array() { return json_end_array(*reader_); }
  ReadStatus end_record_array(std::size_t) { return json_end_array(*reader_); }

  ReadStatus begin_object() { return ok_status(); }
  ReadResult<bool> next_member() { return json_object_has_next_key(*reader_, first_); }
  ReadResult<std::string_view> key() {
    auto key = json_read_key_view(*reader_);
    if (key && *key == "cmd") return Err(duplicate_field_error("cmd"));
    return key;
  }
  ReadResult<json::TextSource> value() {
    if (auto colon = json_read_colon(*reader_); !colon) return Err(std::move(colon).error());
    return json::TextSource(*reader_);
  }
  ReadStatus skip_value() {
    if (auto colon = json_read_colon(*reader_); !colon) return colon;
    return json_skip_value(*reader_);
  }
  ReadStatus end_object() { return json_end_object(*reader_); }

  // The rest of the body collected, for readers that need it whole (rich-text prints).
  ReadResult<BufferedValue> read_buffered_value();
  ReadResult<JsonValue> read_json_value() {
    auto body = read_buffered_value();
    if (!body) return Err(std::move(body).error());
    return json_value_from_buffered(std::move(*body));
  }

  ReadError locate(ReadError error) const { return reader_->locate(std::move(error)); }

 private:
  JsonReader* reader_;
  JsonTokenKind form_;
  bool first_ = false;
};

// Reads the body of `command` from `body`, closing the packet's container.
ReadResult<ServerMessage> read_server_packet_body(ServerCommand command, PacketBodySource& body);

// The record reader of each packet body, over the text (beside the buffered ones of the packets'
// headers).
ReadResult<RoomInfo> read_room_info(PacketBodySource& body);
ReadResult<ConnectionRefused> read_connection_refused(PacketBodySource& body);
ReadResult<Connected> read_connected(PacketBodySource& body);
ReadResult<ReceivedItems> read_received_items(PacketBodySource& body);
ReadResult<LocationInfo> read_location_info(PacketBodySource& body);
ReadResult<RoomUpdate> read_room_update(PacketBodySource& body);
ReadResult<PlainPrint> read_plain_print(PacketBodySource& body);
ReadResult<NetworkPrint> read_network_print(PacketBodySource& body);
ReadResult<DataPackage> read_data_package(PacketBodySource& body);
ReadResult<Bounce> read_bounced(PacketBodySource& body);
ReadResult<InvalidPacket> read_invalid_packet(PacketBodySource& body);
ReadResult<Retrieved> read_retrieved(PacketBodySource& body);
ReadResult<SetReply> read_set_reply(PacketBodySource& body);

}  // namespace tide_link
