#pragma once
// command.json: one delivery attempt, written by the client and answered by the game in ack.json.

#include <cstdint>
#include <string>

#include "kestrune_client_core/effect.h"
#include "kestrune_client_core/session_identity.h"
#include "kestrune_file_bridge/pretty_writer.h"
#include "tide_link/result.h"

namespace kestrune_file_bridge {

inline constexpr const char* kCommandFileName = "command.json";

struct CommandRecord {
  std::uint32_t version = 1;
  std::string challenge;  // of the snapshot checked just before: the current pairing's
  std::string boot;       // of that snapshot: the game run the command is meant for
  std::string attempt;    // new for every attempt
  kestrune_client_core::SessionIdentity identity;
  kestrune_client_core::Effect effect;

  friend bool operator==(const CommandRecord&, const CommandRecord&) = default;
};

// Never fails; the Status keeps every document writer's shape.
tide_link::Status<std::string> write_document(PrettyWriter& out, const CommandRecord& record);

}  // namespace kestrune_file_bridge
