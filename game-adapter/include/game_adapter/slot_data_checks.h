#pragma once
// The checks of the server's slot data that need no adapter: the fields every slot data of this
// world carries, and the form of one buried-treasure entry. The checks against the patch are the
// adapter's (GameAdapter::check_slot_data_against_patch).

#include <optional>
#include <string>
#include <utility>

#include "kestrune_file_bridge/profile.h"
#include "tide_link/json/json_value.h"
#include "tide_link/result.h"

namespace game_adapter {

// The bridge client's slot-data validator for a prepared run; it ignores the profile. Slot data
// must be an object ("AP slot data must be an object") holding every key of the pinned catalog's
// `slot_fields`, checked in catalog order ("missing original AP slot field \"debt\"", the name
// as a JSON string). Any thread.
tide_link::Status<std::string> validate_slot_data(const kestrune_file_bridge::Profile& profile,
                                                  const tide_link::JsonValue& slot_data);

// (treasure name, location name) of an array of exactly two strings; nullopt for anything else.
std::optional<std::pair<std::string, std::string>> parse_buried_treasure_pair(
    const tide_link::JsonValue& value);

}  // namespace game_adapter
