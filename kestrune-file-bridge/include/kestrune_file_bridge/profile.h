#pragma once
// The run profile, profile.json: the one file a user names to start a prepared run. It says where
// the bridge directory and the journal are, which server, slot, game, save and bridge contract
// the run belongs to, how each Archipelago item becomes an effect, which locations the run
// knows, and the two timings of the bridge.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>

#include "kestrune_file_bridge/item_mapping.h"
#include "kestrune_file_bridge/pretty_writer.h"
#include "tide_link/env/env.h"
#include "tide_link/json/json_value.h"
#include "tide_link/json/read_error.h"
#include "tide_link/result.h"

namespace kestrune_file_bridge {

inline constexpr std::uint64_t kDefaultAckTimeoutMs = 2000;
inline constexpr std::uint64_t kDefaultStaleAfterMs = 1500;

// Members in this order, also in profile.json.
struct Profile {
  std::filesystem::path bridge_dir;    // relative to the profile's folder when not absolute
  std::filesystem::path journal_path;  // likewise
  std::string endpoint;
  std::string slot_name;
  std::string game;
  std::string save;
  std::string contract;
  ItemMappings items;                // ascending item id
  std::set<std::int64_t> locations;  // ascending, no repeats
  std::uint64_t ack_timeout_ms = kDefaultAckTimeoutMs;
  std::uint64_t stale_after_ms = kDefaultStaleAfterMs;

  friend bool operator==(const Profile&, const Profile&) = default;
};

// Reads profile.json, resolves bridge_dir and journal_path against the profile's folder and
// validates the result. Errors: those of read_json_document ("<path>: <os error>", the bare os
// error, "frame exceeds 1 MiB", "<path>: <reader error> at line L column C"), then those of
// validate_profile. Opens nothing but the profile file; never writes.
tide_link::Result<Profile> load_profile(tide_link::Env& env, const std::filesystem::path& path);

// The rules, first failure wins: "game, save, contract and slot_name must be nonempty";
// "invalid timeout bounds" (ack 50..=30000, stale 100..=30000); "item and location IDs must be
// positive"; "profile exceeds catalogue bound" (more than 10,000 items or locations).
tide_link::Status<std::string> validate_profile(const Profile& profile);

// The profile as a free JSON object with the same eleven members. Fails only with
// "path contains invalid UTF-8 characters".
tide_link::Result<tide_link::JsonValue> profile_to_json_value(const Profile& profile);

// The document form, members in declaration order. Fails only with
// "path contains invalid UTF-8 characters". Writing does not validate.
tide_link::Status<std::string> write_document(PrettyWriter& out, const Profile& profile);

// Reads the JSON text of a profile strictly (undeclared keys refused, timings defaulted); the
// paths are taken as written.
tide_link::ReadResult<Profile> parse_profile(std::string_view text);
inline tide_link::ReadResult<Profile> parse_document(std::string_view text,
                                                     std::type_identity<Profile>) {
  return parse_profile(text);
}

}  // namespace kestrune_file_bridge
