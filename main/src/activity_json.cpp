/*
 * Writes an activity log as JSON by handing the per-entry writer to the shared record-list helper,
 * which applies it to the log's entries.
 */
#include "kestrune_client/activity_json.h"

#include "json_members.h"

namespace kestrune_client {

void write_activity_entry_json(std::string& out, const ActivityEntry& entry) {
  tide_link::JsonObjectWriter object(out);
  json_field_u64(object, "sequence", entry.sequence);
  tide_link::json_field_string(object, "kind", activity_kind_name(entry.kind));
  tide_link::json_field_string(object, "text", entry.text);
  json_field_u64(object, "timestamp_ms", entry.timestamp_ms);
  // The value goes straight to `out`, the string the object writer also appends to, so it must
  // directly follow its key.
  object.write_key("item_class");
  if (entry.item_class) {
    tide_link::json_write_string(out, item_class_name(*entry.item_class));
  } else {
    out += "null";
  }
  object.finish();
}

void json_field_activity(tide_link::JsonObjectWriter& object, std::string_view key,
                         const ActivityLog& log) {
  json_field_record_list(object, key, log, write_activity_entry_json);
}

}  // namespace kestrune_client
