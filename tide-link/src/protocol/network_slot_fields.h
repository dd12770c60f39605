/*
 * Ties the JSON members of a slot to the fields of NetworkSlot.
 */
#pragma once
// How a NetworkSlot is read (the values of Connected's slot table).

#include "protocol_value_readers.h"
#include "tide_link/json/record_reader.h"
#include "tide_link/protocol/network_slot.h"

namespace tide_link {

// Built on the first call, then returned by reference. "type" names its own reader, so a number
// outside 0 to 2 fails the whole slot.
inline const auto& json_spec(json::JsonSpecTag<NetworkSlot>) {
  static const auto spec =
      json::record<NetworkSlot>("NetworkSlot", json::required_field("name", &NetworkSlot::name),
                                json::required_field("game", &NetworkSlot::game),
                                json::required_field<SlotTypeReader>("type", &NetworkSlot::type),
                                json::required_field("group_members", &NetworkSlot::group_members));
  return spec;
}

}  // namespace tide_link
