#pragma once
// session.json: what the client writes at every pairing, and what the game adopts. Keys in this
// order; slot_data is left out entirely (not written as null) when absent.

#include <cstdint>
#include <optional>
#include <string>

#include "kestrune_client_core/session_identity.h"
#include "kestrune_file_bridge/pretty_writer.h"
#include "tide_link/json/json_value.h"
#include "tide_link/result.h"

namespace kestrune_file_bridge {

inline constexpr const char* kSessionFileName = "session.json";

struct SessionRecord {
  std::uint32_t version = 1;
  std::string contract;   // the profile's contract
  std::string challenge;  // made fresh for this pairing
  kestrune_client_core::SessionIdentity identity;
  std::optional<tide_link::JsonValue> slot_data;  // only when the run sends slot data along

  friend bool operator==(const SessionRecord&, const SessionRecord&) = default;
};

// Never fails; the Status keeps every document writer's shape.
tide_link::Status<std::string> write_document(PrettyWriter& out, const SessionRecord& record);

}  // namespace kestrune_file_bridge
