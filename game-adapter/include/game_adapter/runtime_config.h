#pragma once
// runtime-config.json in the bridge directory: what a run was prepared from, pinned at
// preparation and checked again at every start. It holds the contract and digests of this pilot,
// the validated patch and the pinned catalog, whole.
//
// Written as a bridge document (pretty, at most 1 MiB, durable), members in declaration order.
// Read strictly: all six members, each once, no other; the array form of the six values is read
// too but never written. Reading errors name the record "struct RuntimeConfig".

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "kestrune_file_bridge/pretty_writer.h"
#include "tide_link/json/json_value.h"
#include "tide_link/json/read_error.h"
#include "tide_link/result.h"

namespace game_adapter {

inline constexpr const char* kRuntimeConfigFileName = "runtime-config.json";

struct RuntimeConfig {
  std::uint32_t version = 0;
  std::string contract;
  std::string apworld_sha256;
  std::string toolkit_revision;
  tide_link::JsonValue patch;
  tide_link::JsonValue catalog;

  // Strings byte for byte, patch and catalog by JSON value equality.
  friend bool operator==(const RuntimeConfig&, const RuntimeConfig&) = default;
};

// The configuration this client writes for `patch`: the pinned version, contract and digests and
// the pinned catalog, freshly parsed.
RuntimeConfig pinned_runtime_config(tide_link::JsonValue patch);

// The document form. Never fails; the Status matches the other bridge documents.
tide_link::Status<std::string> write_document(kestrune_file_bridge::PrettyWriter& out,
                                              const RuntimeConfig& config);

// The configuration in `text`, or the JSON reader's error with its position.
tide_link::ReadResult<RuntimeConfig> parse_runtime_config(std::string_view text);
inline tide_link::ReadResult<RuntimeConfig> parse_document(std::string_view text,
                                                           std::type_identity<RuntimeConfig>) {
  return parse_runtime_config(text);
}

}  // namespace game_adapter
