/*
 * Serializes a GuiSnapshot as one JSON object by appending to a caller's string. The top-level
 * writer emits the members in a fixed order and hands nested records to small helpers, which all
 * append to that same string. A nested object therefore has to be finished before its parent
 * writes another member. Absent optional values mostly become null, while a few members are left
 * out altogether.
 */
#include "kestrune_client/gui_snapshot_json.h"

#include "json_members.h"
#include "kestrune_client/activity_json.h"

namespace kestrune_client {
namespace {

using tide_link::json_field_bool;
using tide_link::json_field_opt_string;
using tide_link::json_field_string;
using tide_link::json_field_string_list;
using tide_link::json_field_u32;
using tide_link::JsonObjectWriter;

// The goal and completion time are always written. The statistics are optional one by one, so an
// unknown count appears as null and can be told apart from a real 0.
void write_victory(std::string& out, const VictoryReport& victory) {
  JsonObjectWriter object(out);
  json_field_string(object, "goal", victory.goal);
  json_field_u64(object, "completed_at_ms", victory.completed_at_ms);
  json_field_opt_unsigned(object, "elapsed_seconds", victory.elapsed_seconds);
  json_field_opt_unsigned(object, "checks_completed", victory.checks_completed);
  json_field_opt_unsigned(object, "checks_total", victory.checks_total);
  json_field_opt_unsigned(object, "received_items", victory.received_items);
  json_field_opt_unsigned(object, "sent_items", victory.sent_items);
  json_field_opt_unsigned(object, "deaths", victory.deaths);
  json_field_opt_unsigned(object, "death_links", victory.death_links);
  object.finish();
}

void write_check_counts(std::string& out, const CheckCounts& counts) {
  JsonObjectWriter object(out);
  json_field_u32(object, "checked", counts.checked);
  json_field_u32(object, "total", counts.total);
  object.finish();
}

void write_unchecked_location(std::string& out, const UncheckedLocationRow& row) {
  JsonObjectWriter object(out);
  json_field_string(object, "name", row.name);
  json_field_opt_string(object, "region", row.region);
  object.finish();
}

// The region's name, counts and both lists are always present; only "needs" can be null.
void write_tracker_region(std::string& out, const TrackerRegion& region) {
  JsonObjectWriter object(out);
  json_field_string(object, "name", region.name);
  json_field_u32(object, "checked", region.checked);
  json_field_u32(object, "total", region.total);
  json_field_string_list(object, "in_logic", region.in_logic);
  json_field_string_list(object, "quest", region.quest);
  json_field_opt_string(object, "needs", region.needs);
  object.finish();
}

// "Available", or {"Exhausted":{"report_url":"..."}}.
void write_hint_offer(std::string& out, const HintOffer& offer) {
  // The two kinds have different JSON shapes, a bare string or an object with one key, so a reader
  // has to check the value's type before looking inside it.
  if (offer.kind() == HintOffer::Kind::Available) {
    tide_link::json_write_string(out, "Available");
    return;
  }
  JsonObjectWriter outer(out);
  outer.write_key("Exhausted");
  // Both writers append to the same string. The inner one is created after the outer key is
  // written and finished before the outer one, which keeps the braces nested correctly.
  JsonObjectWriter inner(out);
  json_field_string(inner, "report_url", offer.report_url());
  inner.finish();
  outer.finish();
}

void write_tracker(std::string& out, const TrackerView& tracker) {
  JsonObjectWriter object(out);
  json_field_record_list(object, "regions", tracker.regions, write_tracker_region);
  json_field_string_list(object, "hints", tracker.hints);
  json_field_opt_unsigned(object, "hints_used", tracker.hints_used);
  // A missing offer gives null, which is distinct from the string "Available".
  json_field_opt_record(object, "hint_offer", tracker.hint_offer, write_hint_offer);
  object.finish();
}

void write_ledger(std::string& out, const DeliveryLedger& ledger) {
  JsonObjectWriter object(out);
  json_field_u32(object, "queued", ledger.queued);
  json_field_u32(object, "delivered", ledger.delivered);
  // This is the one ledger count that may be unknown; it is then null, while the other three are
  // plain numbers.
  json_field_opt_unsigned(object, "storage_routed", ledger.storage_routed);
  json_field_u32(object, "parked", ledger.parked);
  object.finish();
}

void write_parked_effect(std::string& out, const ParkedEffectRow& row) {
  JsonObjectWriter object(out);
  json_field_u64(object, "index", row.index);
  json_field_string(object, "item_name", row.item_name);
  json_field_string(object, "reason", row.reason);
  object.finish();
}

}  // namespace

// Appends to `out` without clearing it, so text already there is kept in front of the object.
void write_gui_snapshot_json(std::string& out, const GuiSnapshot& snapshot) {
  JsonObjectWriter object(out);
  json_field_u64(object, "revision", snapshot.revision);
  // The three states are written by name rather than by number, so reordering the enumerators does
  // not change the output, but changing a returned name does.
  json_field_string(object, "process", process_state_name(snapshot.process));
  json_field_string(object, "ap", connection_state_name(snapshot.ap));
  json_field_string(object, "delivery", delivery_readiness_name(snapshot.delivery));
  json_field_opt_string(object, "delivery_detail", snapshot.delivery_detail);
  json_field_opt_string(object, "server", snapshot.server);
  json_field_opt_string(object, "slot", snapshot.slot);
  json_field_opt_string(object, "seed", snapshot.seed);
  json_field_opt_string(object, "version", snapshot.version);
  json_field_opt_string(object, "goal", snapshot.goal);
  json_field_opt_bool(object, "go_mode", snapshot.go_mode);
  json_field_opt_record(object, "victory", snapshot.victory, write_victory);
  json_field_opt_record(object, "locations", snapshot.locations, write_check_counts);
  // An empty list still writes its key with an array, unlike the optional records around it, which
  // become null.
  json_field_record_list(object, "unchecked_locations", snapshot.unchecked_locations,
                         write_unchecked_location);
  json_field_opt_record(object, "tracker", snapshot.tracker, write_tracker);
  json_field_opt_unsigned(object, "game_pid", snapshot.game_pid);
  json_field_bool(object, "tracker_only", snapshot.tracker_only);
  // The key appears only when the flag is set, so a reader must take its absence as false.
  if (snapshot.observer_only) json_field_bool(object, "observer_only", true);
  // The ledger is a plain member, not an optional, so its key is written by hand and the nested
  // object follows directly.
  object.write_key("ledger");
  write_ledger(out, snapshot.ledger);
  json_field_record_list(object, "blocked", snapshot.blocked, write_parked_effect);
  json_field_opt_string(object, "save_identity", snapshot.save_identity);
  json_field_bool(object, "gameplay_ready", snapshot.gameplay_ready);
  json_field_opt_unsigned(object, "receive_cursor", snapshot.receive_cursor);
  // Written only when present, so that the line is unchanged for readers that predate it.
  if (snapshot.connection_error) {
    // Here absence means no key at all, whereas the other optional strings of this object are
    // written as null.
    json_field_string(object, "connection_error", *snapshot.connection_error);
  }
  json_field_activity(object, "activity", snapshot.activity);
  json_field_bool(object, "stale", snapshot.stale);
  object.finish();
}

std::string gui_snapshot_json(const GuiSnapshot& snapshot) {
  std::string out;
  // Only a starting capacity that saves early reallocations; the string grows beyond it as needed.
  out.reserve(128);
  write_gui_snapshot_json(out, snapshot);
  return out;
}

}  // namespace kestrune_client
