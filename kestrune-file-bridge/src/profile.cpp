/*
 * Checks profiles, turns them into JSON in two ways and loads them from disk. load_profile reads
 * the document, resolves its two paths against the profile's own directory and then validates the
 * result, so the caller gets either a checked profile or an error text. profile_to_json_value
 * builds a value tree, while write_document streams into a PrettyWriter. Both produce the same
 * members in the same order, so a member added to one belongs in the other as well.
 */
#include "kestrune_file_bridge/profile.h"

#include "kestrune_file_bridge/document_io.h"
#include "kestrune_file_bridge/profile_paths.h"
#include "utf8_check.h"

namespace kestrune_file_bridge {

using tide_link::Err;
using tide_link::JsonArray;
using tide_link::JsonObject;
using tide_link::JsonValue;

namespace {

constexpr std::size_t kCatalogueBound = 10'000;

bool paths_are_utf8(const Profile& profile) {
  return is_valid_utf8(profile.bridge_dir.native()) && is_valid_utf8(profile.journal_path.native());
}

}  // namespace

// The first check that fails gives the error, so a profile with several problems reports just one.
// The endpoint and the two paths are not examined here.
tide_link::Status<std::string> validate_profile(const Profile& profile) {
  if (profile.game.empty() || profile.save.empty() || profile.contract.empty() ||
      profile.slot_name.empty()) {
    return Err(std::string("game, save, contract and slot_name must be nonempty"));
  }
  // The bounds are inclusive: an ack_timeout_ms of 50 passes and 49 is refused. The two values are
  // not compared with each other.
  if (profile.ack_timeout_ms < 50 || profile.ack_timeout_ms > 30'000 ||
      profile.stale_after_ms < 100 || profile.stale_after_ms > 30'000) {
    return Err(std::string("invalid timeout bounds"));
  }
  // Both containers are sorted, so their first entries are the smallest ids.
  if ((!profile.items.empty() && profile.items.begin()->first < 1) ||
      (!profile.locations.empty() && *profile.locations.begin() < 1)) {
    return Err(std::string("item and location IDs must be positive"));
  }
  // Items and locations are counted separately, and exactly 10000 entries of either still pass.
  if (profile.items.size() > kCatalogueBound || profile.locations.size() > kCatalogueBound) {
    return Err(std::string("profile exceeds catalogue bound"));
  }
  return tide_link::ok_status();
}

tide_link::Result<JsonValue> profile_to_json_value(const Profile& profile) {
  if (!paths_are_utf8(profile)) return Err(std::string(kPathNotUtf8));
  JsonArray locations;
  locations.reserve(profile.locations.size());
  for (std::int64_t id : profile.locations) locations.emplace_back(id);
  return JsonValue(JsonObject{
      {"bridge_dir", JsonValue(profile.bridge_dir.native())},
      {"journal_path", JsonValue(profile.journal_path.native())},
      {"endpoint", JsonValue(profile.endpoint)},
      {"slot_name", JsonValue(profile.slot_name)},
      {"game", JsonValue(profile.game)},
      {"save", JsonValue(profile.save)},
      {"contract", JsonValue(profile.contract)},
      {"items", item_mappings_to_json_value(profile.items)},
      {"locations", JsonValue(std::move(locations))},
      {"ack_timeout_ms", JsonValue(profile.ack_timeout_ms)},
      {"stale_after_ms", JsonValue(profile.stale_after_ms)},
  });
}

tide_link::Status<std::string> write_document(PrettyWriter& out, const Profile& profile) {
  // The check comes before the first write, so a refused profile leaves the writer untouched.
  if (!paths_are_utf8(profile)) return Err(std::string(kPathNotUtf8));
  out.begin_object();
  out.key("bridge_dir");
  out.string(profile.bridge_dir.native());
  out.key("journal_path");
  out.string(profile.journal_path.native());
  out.key("endpoint");
  out.string(profile.endpoint);
  out.key("slot_name");
  out.string(profile.slot_name);
  out.key("game");
  out.string(profile.game);
  out.key("save");
  out.string(profile.save);
  out.key("contract");
  out.string(profile.contract);
  out.key("items");
  out.begin_object();
  // JSON object keys are strings, so id 17 becomes the key "17". The order is that of the numeric
  // ids, which puts "9" ahead of "17".
  for (const auto& [id, mapping] : profile.items) {
    out.key(std::to_string(id));
    out.begin_object();
    out.key("kind");
    out.string(kestrune_client_core::effect_kind_name(mapping.kind));
    out.key("payload");
    out.value(mapping.payload);
    out.end_object();
  }
  out.end_object();
  out.key("locations");
  out.begin_array();
  for (std::int64_t id : profile.locations) out.i64(id);
  out.end_array();
  out.key("ack_timeout_ms");
  out.u64(profile.ack_timeout_ms);
  out.key("stale_after_ms");
  out.u64(profile.stale_after_ms);
  out.end_object();
  return tide_link::ok_status();
}

tide_link::Result<Profile> load_profile(tide_link::Env& env, const std::filesystem::path& path) {
  auto read = read_json_document<Profile>(env, path);
  if (!read) return Err(std::move(read).error());
  Profile profile = std::move(*read);
  // Relative members start from the directory of the profile file: with /data/p/profile.json, a
  // bridge_dir of "bridge" becomes /data/p/bridge.
  const auto base = profile_base_dir(path);
  profile.bridge_dir = resolve_profile_path(base, profile.bridge_dir);
  profile.journal_path = resolve_profile_path(base, profile.journal_path);
  if (auto valid = validate_profile(profile); !valid) return Err(std::move(valid).error());
  return profile;
}

}  // namespace kestrune_file_bridge
