#pragma once
// Server packets and the decoding of one received WebSocket text frame.
//
// A frame is a JSON array of packets; each packet is an object whose "cmd" member names it (in
// any position), or an array whose first element is the command. decode_server_frame returns all
// packets of a frame in frame order, or one error for the whole frame: a single packet that
// cannot be read discards the packets before it as well.

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/json_reader.h"
#include "tide_link/json/read_error.h"
#include "tide_link/protocol/bounce.h"
#include "tide_link/protocol/connected.h"
#include "tide_link/protocol/connection_refused.h"
#include "tide_link/protocol/data_storage_replies.h"
#include "tide_link/protocol/game_data.h"
#include "tide_link/protocol/invalid_packet.h"
#include "tide_link/protocol/item_packets.h"
#include "tide_link/protocol/network_print.h"
#include "tide_link/protocol/plain_print.h"
#include "tide_link/protocol/room_info.h"
#include "tide_link/protocol/room_update.h"

namespace tide_link {

// The thirteen server commands, in their fixed order; the order is the ServerMessage index.
enum class ServerCommand : std::uint8_t {
  RoomInfo,
  ConnectionRefused,
  Connected,
  ReceivedItems,
  LocationInfo,
  RoomUpdate,
  Print,
  PrintJSON,
  DataPackage,
  Bounced,
  InvalidPacket,
  Retrieved,
  SetReply,
};
inline constexpr std::size_t kServerCommandCount = 13;

// The "cmd" value of each command, by index.
inline constexpr std::array<std::string_view, kServerCommandCount> kServerCommandNames = {
    "RoomInfo", "ConnectionRefused", "Connected",   "ReceivedItems", "LocationInfo",  "RoomUpdate",
    "Print",    "PrintJSON",         "DataPackage", "Bounced",       "InvalidPacket", "Retrieved",
    "SetReply",
};

// One packet from the server. The alternative's index is its ServerCommand: "Print" holds a
// PlainPrint, "PrintJSON" a NetworkPrint, "Bounced" a Bounce.
using ServerMessage =
    std::variant<RoomInfo, ConnectionRefused, Connected, ReceivedItems, LocationInfo, RoomUpdate,
                 PlainPrint, NetworkPrint, DataPackage, Bounce, InvalidPacket, Retrieved, SetReply>;
static_assert(std::variant_size_v<ServerMessage> == kServerCommandCount);

inline ServerCommand command_of(const ServerMessage& message) {
  return static_cast<ServerCommand>(message.index());
}

// Decodes the text of one text frame. Every error carries a position; nothing is kept between
// calls. Any thread; separate calls may run at once.
ReadResult<std::vector<ServerMessage>> decode_server_frame(std::string_view frame);

// Reads one packet at the reader's index (whitespace first is allowed) and leaves the reader
// past its closing bracket. A record reader's error comes back without position: the frame's
// reading gives it one. Only decode_server_frame calls it.
ReadResult<ServerMessage> read_server_message(JsonReader& reader);

// Matches a decoded "cmd" string exactly (same bytes, same case). An unknown name fails with the
// unknown-variant error listing all thirteen names, without position.
ReadResult<ServerCommand> match_server_command(std::string_view cmd);

// Reads a packet body (the members other than "cmd" as an object, or the elements after the
// command as an array) with the record reader of `command`.
ReadResult<ServerMessage> read_server_packet_body(ServerCommand command, BufferedValue body);

}  // namespace tide_link
