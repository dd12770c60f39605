#pragma once
// The JSON form of activity entries, as the status snapshot carries them:
//   {"sequence":3,"kind":"ReceivedItem","text":"#0 Sword from Ann","timestamp_ms":1700000000000,
//    "item_class":"Progression"}
// with `item_class` null when absent. Compact; appends to the caller's buffer and never fails.

#include <string>
#include <string_view>

#include "kestrune_client/activity_entry.h"
#include "kestrune_client/activity_log.h"
#include "tide_link/json/json_writer.h"

namespace kestrune_client {

void write_activity_entry_json(std::string& out, const ActivityEntry& entry);

// The member `key` with the log's entries as an array, oldest first.
void json_field_activity(tide_link::JsonObjectWriter& object, std::string_view key,
                         const ActivityLog& log);

}  // namespace kestrune_client
