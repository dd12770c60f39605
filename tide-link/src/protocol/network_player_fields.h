#pragma once
// How a NetworkPlayer is read (in Connected and RoomUpdate).

#include "tide_link/json/record_reader.h"
#include "tide_link/protocol/network_player.h"

namespace tide_link {

inline const auto& json_spec(json::JsonSpecTag<NetworkPlayer>) {
  static const auto spec = json::record<NetworkPlayer>(
      "NetworkPlayer", json::required_field("team", &NetworkPlayer::team),
      json::required_field("slot", &NetworkPlayer::slot),
      json::required_field("alias", &NetworkPlayer::alias),
      json::required_field("name", &NetworkPlayer::name));
  return spec;
}

}  // namespace tide_link
