// The record readers of each server command. The decoder finds the command and the packet body;
// this table turns the body into the command's record.

#include <array>
#include <utility>

#include "packet_body_source.h"
#include "tide_link/protocol/data_package.h"
#include "tide_link/protocol/server_message.h"

namespace tide_link {
namespace {

// The two readers of one command's body: from a buffered body, and in place from the text.
struct BodyReaders {
  ReadResult<ServerMessage> (*buffered)(BufferedValue body);
  ReadResult<ServerMessage> (*in_place)(PacketBodySource& body);
};

// Wraps a record reader's result as the ServerMessage alternative that holds `Record`.
template <class Record>
ReadResult<ServerMessage> as_message(ReadResult<Record> record) {
  if (!record) return Err(std::move(record).error());
  return ServerMessage(std::in_place_type<Record>, std::move(*record));
}

// `kReadBuffered` takes the body by value or by const reference (`Body`).
template <class Record, class Body, ReadResult<Record> (*kReadBuffered)(Body),
          ReadResult<Record> (*kReadInPlace)(PacketBodySource&)>
constexpr BodyReaders readers_of() {
  return {[](BufferedValue body) { return as_message(kReadBuffered(std::move(body))); },
          [](PacketBodySource& body) { return as_message(kReadInPlace(body)); }};
}

// Indexed by ServerCommand.
constexpr std::array<BodyReaders, kServerCommandCount> kBodyReaders = {
    readers_of<RoomInfo, BufferedValue, &read_room_info, &read_room_info>(),
    readers_of<ConnectionRefused, BufferedValue, &read_connection_refused,
               &read_connection_refused>(),
    readers_of<Connected, BufferedValue, &read_connected, &read_connected>(),
    readers_of<ReceivedItems, BufferedValue, &read_received_items, &read_received_items>(),
    readers_of<LocationInfo, BufferedValue, &read_location_info, &read_location_info>(),
    readers_of<RoomUpdate, BufferedValue, &read_room_update, &read_room_update>(),
    readers_of<PlainPrint, BufferedValue, &read_plain_print, &read_plain_print>(),
    readers_of<NetworkPrint, const BufferedValue&, &read_network_print, &read_network_print>(),
    readers_of<DataPackage, BufferedValue, &read_data_package, &read_data_package>(),
    readers_of<Bounce, BufferedValue, &read_bounced, &read_bounced>(),
    readers_of<InvalidPacket, BufferedValue, &read_invalid_packet, &read_invalid_packet>(),
    readers_of<Retrieved, BufferedValue, &read_retrieved, &read_retrieved>(),
    readers_of<SetReply, BufferedValue, &read_set_reply, &read_set_reply>(),
};

}  // namespace

ReadResult<ServerMessage> read_server_packet_body(ServerCommand command, BufferedValue body) {
  return kBodyReaders[static_cast<std::size_t>(command)].buffered(std::move(body));
}

ReadResult<ServerMessage> read_server_packet_body(ServerCommand command, PacketBodySource& body) {
  return kBodyReaders[static_cast<std::size_t>(command)].in_place(body);
}

}  // namespace tide_link
