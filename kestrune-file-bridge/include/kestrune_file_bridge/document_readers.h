#pragma once
// How the bridge's records are read from JSON (ItemMapping's reading is beside its type). The
// top-level records of the documents (Profile, Snapshot, Ack) and ItemMapping refuse keys they do
// not declare with "unknown field `{}`, expected ..."; the records nested in the game's documents
// (SessionIdentity, Effect, Capabilities) skip them. Every declared key is required, except the
// profile's two timings, and a repeated key is refused. A record may also be given as an array of
// its values.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "kestrune_client_core/delivery_json.h"
#include "kestrune_file_bridge/ack.h"
#include "kestrune_file_bridge/capabilities.h"
#include "kestrune_file_bridge/item_mapping.h"
#include "kestrune_file_bridge/profile.h"
#include "kestrune_file_bridge/snapshot.h"
#include "tide_link/json/integer_text.h"
#include "tide_link/json/record_reader.h"

namespace kestrune_file_bridge {

// Map keys that are the decimal text of a signed 64-bit id ("17", "-3").
struct ItemIdKey {
  using value_type = std::int64_t;
  static tide_link::ReadResult<std::int64_t> from_key(std::string_view key) {
    return tide_link::parse_i64_text(key);
  }
};

// A path, from a JSON string of its text.
struct PathReader {
  using value_type = std::filesystem::path;
  static void write_expected(std::string& out) { out += "path string"; }
  template <class Source>
  static tide_link::ReadResult<std::filesystem::path> read(Source& source) {
    auto text = tide_link::json::StringReader::read(source);
    if (!text) return tide_link::Err(std::move(text).error());
    return std::filesystem::path(std::move(*text));
  }
};

// The profile's items: a later repeat of an id replaces the earlier mapping.
using ItemMappingsReader =
    tide_link::json::MapReader<ItemIdKey, tide_link::json::SpecReader<ItemMapping>, ItemMappings>;

inline const auto& json_spec(tide_link::json::JsonSpecTag<Profile>) {
  namespace json = tide_link::json;
  static const auto spec = json::strict_record<Profile>(
      "Profile", json::required_field<PathReader>("bridge_dir", &Profile::bridge_dir),
      json::required_field<PathReader>("journal_path", &Profile::journal_path),
      json::required_field("endpoint", &Profile::endpoint),
      json::required_field("slot_name", &Profile::slot_name),
      json::required_field("game", &Profile::game), json::required_field("save", &Profile::save),
      json::required_field("contract", &Profile::contract),
      json::required_field<ItemMappingsReader>("items", &Profile::items),
      json::required_field("locations", &Profile::locations),
      json::defaulted_field("ack_timeout_ms", &Profile::ack_timeout_ms, kDefaultAckTimeoutMs),
      json::defaulted_field("stale_after_ms", &Profile::stale_after_ms, kDefaultStaleAfterMs));
  return spec;
}

inline const auto& json_spec(tide_link::json::JsonSpecTag<Capabilities>) {
  namespace json = tide_link::json;
  static const auto spec = json::record<Capabilities>(
      "Capabilities", json::required_field("locations", &Capabilities::locations),
      json::required_field("goal", &Capabilities::goal),
      json::required_field("death_link", &Capabilities::death_link),
      json::required_field("permanent_effects", &Capabilities::permanent_effects),
      json::required_field("repeatable_effects", &Capabilities::repeatable_effects));
  return spec;
}

inline const auto& json_spec(tide_link::json::JsonSpecTag<Snapshot>) {
  namespace json = tide_link::json;
  static const auto spec = json::strict_record<Snapshot>(
      "Snapshot", json::required_field("version", &Snapshot::version),
      json::required_field("contract", &Snapshot::contract),
      json::required_field("challenge", &Snapshot::challenge),
      json::required_field("identity", &Snapshot::identity),
      json::required_field("boot", &Snapshot::boot),
      json::required_field("heartbeat", &Snapshot::heartbeat),
      json::required_field("capabilities", &Snapshot::capabilities),
      json::required_field("ready", &Snapshot::ready),
      json::required_field("checked_locations", &Snapshot::checked_locations),
      json::required_field("goal", &Snapshot::goal),
      json::required_field("receipts", &Snapshot::receipts),
      json::required_field("permanent_states", &Snapshot::permanent_states));
  return spec;
}

inline const auto& json_spec(tide_link::json::JsonSpecTag<Ack>) {
  namespace json = tide_link::json;
  static const auto spec = json::strict_record<Ack>(
      "Ack", json::required_field("version", &Ack::version),
      json::required_field("challenge", &Ack::challenge), json::required_field("boot", &Ack::boot),
      json::required_field("attempt", &Ack::attempt),
      json::required_field("identity", &Ack::identity),
      json::required_field("effect", &Ack::effect), json::required_field("outcome", &Ack::outcome));
  return spec;
}

}  // namespace kestrune_file_bridge
