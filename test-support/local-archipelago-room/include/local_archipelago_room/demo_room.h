#pragma once
// The room the local stand-in server serves: the slot the demo patch (the fixture's valid
// patch) names, with slot data that passes the client's checks for that patch, a data package
// with the pinned catalog's names, the slot's locations holding the items the patch puts there,
// and the items another world sends it once it connects.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "archipelago_scripted_room/scripted_room.h"
#include "tide_link/protocol/network_item.h"

namespace local_archipelago_room {

inline constexpr std::uint16_t kDefaultPort = 38281;
inline constexpr std::uint32_t kDemoSlot = 3;
// The slot that sends the demo items: another player's world.
inline constexpr std::uint32_t kSendingSlot = 1;

// Seed "ZV2-7741-HOLLOW"; slot 3 "Brindle" playing "Zolvin 2", with the slot data for the demo
// patch, the catalog's physical locations missing and each holding the slot's own item that the
// patch places there; and slot 1 "Quill", another world, from which the demo items come. The
// data package for "Zolvin 2" holds every item and location name of the pinned catalog.
archipelago_scripted_room::RoomScript demo_room();

// Three supported rewards (ids 188, 501 and 17) and one the client does not support (219), in
// this order, all sent by slot 1.
std::vector<tide_link::NetworkItem> demo_items();

// The locations the demo's player checks, in this order: each holds one of the slot's own
// items, which the room hands back once the check is confirmed.
std::vector<std::int64_t> demo_checked_locations();

// The names of the data package of `script`'s game "Zolvin 2", by id; "<item #{id}>" and
// "<location #{id}>" for an id it does not name.
class DemoNames {
 public:
  explicit DemoNames(const archipelago_scripted_room::RoomScript& script);
  std::string item(std::int64_t id) const;
  std::string location(std::int64_t id) const;

 private:
  std::map<std::int64_t, std::string> items_;
  std::map<std::int64_t, std::string> locations_;
};

}  // namespace local_archipelago_room
