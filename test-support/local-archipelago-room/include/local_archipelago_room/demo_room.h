#pragma once
// The room the local stand-in server serves: the slot the demo patch (the fixture's valid
// patch) names, with slot data that passes the client's checks for that patch, and the items
// handed to it once it connects.

#include <cstdint>
#include <vector>

#include "archipelago_scripted_room/scripted_room.h"
#include "tide_link/protocol/network_item.h"

namespace local_archipelago_room {

inline constexpr std::uint16_t kDefaultPort = 38281;
inline constexpr std::uint32_t kDemoSlot = 3;
// The slot that sends the demo items: another player's world.
inline constexpr std::uint32_t kSendingSlot = 1;

// Seed "ZV2-7741-HOLLOW"; slot 3 "Brindle" playing "Zolvin 2", with the slot data for the demo
// patch; and slot 1 "Quill", another world, from which the items come.
archipelago_scripted_room::RoomScript demo_room();

// Three supported rewards (ids 188, 501 and 17) and one the client does not support (219), in
// this order, all sent by slot 1.
std::vector<tide_link::NetworkItem> demo_items();

}  // namespace local_archipelago_room
