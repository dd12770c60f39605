// The record reader of each server command. The decoder finds the command and the packet body;
// this table turns the body into the command's record.

#include <array>
#include <utility>

#include "packet_body_source.h"
#include "tide_link/protocol/data_package.h"
#include "tide_link/protocol/server_message.h"

namespace tide_link {
namespace {

using BodyReader = ReadResult<ServerMessage> (*)(BufferedValue body);

// `kRead` takes the body by value or by const reference (`Body`).
template <class Record, class Body, ReadResult<Record> (*kRead)(Body)>
ReadResult<ServerMessage> read_as_message(BufferedValue body) {
  auto record = kRead(std::move(body));
  if (!record) return Err(std::move(record).error());
  return ServerMessage(std::in_place_type<Record>, std::move(*record));
}

// Indexed by ServerCommand.
constexpr std::array<BodyReader, kServerCommandCount> kBodyReaders = {
    &read_as_message<RoomInfo, BufferedValue, &read_room_info>,
    &read_as_message<ConnectionRefused, BufferedValue, &read_connection_refused>,
    &read_as_message<Connected, BufferedValue, &read_connected>,
    &read_as_message<ReceivedItems, BufferedValue, &read_received_items>,
    &read_as_message<LocationInfo, BufferedValue, &read_location_info>,
    &read_as_message<RoomUpdate, BufferedValue, &read_room_update>,
    &read_as_message<PlainPrint, BufferedValue, &read_plain_print>,
    &read_as_message<NetworkPrint, const BufferedValue&, &read_network_print>,
    &read_as_message<DataPackage, BufferedValue, &read_data_package>,
    &read_as_message<Bounce, BufferedValue, &read_bounced>,
    &read_as_message<InvalidPacket, BufferedValue, &read_invalid_packet>,
    &read_as_message<Retrieved, BufferedValue, &read_retrieved>,
    &read_as_message<SetReply, BufferedValue, &read_set_reply>,
};

using InPlaceBodyReader = ReadResult<ServerMessage> (*)(PacketBodySource& body);

template <class Record, ReadResult<Record> (*kRead)(PacketBodySource&)>
ReadResult<ServerMessage> read_in_place_as_message(PacketBodySource& body) {
  auto record = kRead(body);
  if (!record) return Err(std::move(record).error());
  return ServerMessage(std::in_place_type<Record>, std::move(*record));
}

// Indexed by ServerCommand.
constexpr std::array<InPlaceBodyReader, kServerCommandCount> kInPlaceBodyReaders = {
    &read_in_place_as_message<RoomInfo, &read_room_info>,
    &read_in_place_as_message<ConnectionRefused, &read_connection_refused>,
    &read_in_place_as_message<Connected, &read_connected>,
    &read_in_place_as_message<ReceivedItems, &read_received_items>,
    &read_in_place_as_message<LocationInfo, &read_location_info>,
    &read_in_place_as_message<RoomUpdate, &read_room_update>,
    &read_in_place_as_message<PlainPrint, &read_plain_print>,
    &read_in_place_as_message<NetworkPrint, &read_network_print>,
    &read_in_place_as_message<DataPackage, &read_data_package>,
    &read_in_place_as_message<Bounce, &read_bounced>,
    &read_in_place_as_message<InvalidPacket, &read_invalid_packet>,
    &read_in_place_as_message<Retrieved, &read_retrieved>,
    &read_in_place_as_message<SetReply, &read_set_reply>,
};

}  // namespace

ReadResult<ServerMessage> read_server_packet_body(ServerCommand command, BufferedValue body) {
  return kBodyReaders[static_cast<std::size_t>(command)](std::move(body));
}

ReadResult<ServerMessage> read_server_packet_body(ServerCommand command, PacketBodySource& body) {
  return kInPlaceBodyReaders[static_cast<std::size_t>(command)](body);
}

}  // namespace tide_link
