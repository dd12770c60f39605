#pragma once
// How a NetworkItem is read, for every record that holds one.

#include "tide_link/json/record_reader.h"
#include "tide_link/protocol/network_item.h"

namespace tide_link {

inline const auto& json_spec(json::JsonSpecTag<NetworkItem>) {
  static const auto spec =
      json::record<NetworkItem>("NetworkItem", json::required_field("item", &NetworkItem::item),
                                json::required_field("location", &NetworkItem::location),
                                json::required_field("player", &NetworkItem::player),
                                json::required_field("flags", &NetworkItem::flags));
  return spec;
}

}  // namespace tide_link
