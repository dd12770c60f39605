#include "local_archipelago_room/demo_room.h"

#include <utility>

#include "zolvin_patch_fixture/valid_patch.h"

namespace local_archipelago_room {

archipelago_scripted_room::RoomScript demo_room() {
  archipelago_scripted_room::RoomScript script = archipelago_scripted_room::one_player_room();
  script.seed_name = "ZV2-7741-HOLLOW";
  archipelago_scripted_room::RoomSlot& player = script.slots.at(0);
  player.slot = kDemoSlot;
  player.name = "Brindle";
  player.missing_locations.clear();
  player.checked_locations.clear();
  player.slot_data = game_adapter_test::slot_data_for(game_adapter_test::valid_patch());

  archipelago_scripted_room::RoomSlot sender;
  sender.slot = kSendingSlot;
  sender.name = "Quill";
  sender.game = "Zolvin 2";
  script.slots.push_back(std::move(sender));
  return script;
}

std::vector<tide_link::NetworkItem> demo_items() {
  return {{.item = 188, .location = 5, .player = kSendingSlot},
          {.item = 501, .location = 6, .player = kSendingSlot},
          {.item = 17, .location = 7, .player = kSendingSlot},
          {.item = 219, .location = 8, .player = kSendingSlot}};
}

}  // namespace local_archipelago_room
