#pragma once
// ack.json: the game's answer to one command. It copies the command's challenge, boot, attempt,
// identity and effect and adds the outcome. Read strictly: exactly these seven keys at the top
// level, each once; the nested identity and effect skip keys they do not declare.
//
// The outcome reads as "Applied" or "AlreadySatisfied" (or a one-key object of that name whose
// value is null), or a one-key object "NotReady", "Rejected" or "Uncertain" holding the text.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "kestrune_client_core/effect.h"
#include "kestrune_client_core/effect_outcome.h"
#include "kestrune_client_core/session_identity.h"
#include "tide_link/json/read_error.h"

namespace kestrune_file_bridge {

inline constexpr const char* kAckFileName = "ack.json";

struct Ack {
  std::uint32_t version = 0;
  std::string challenge;
  std::string boot;
  std::string attempt;
  kestrune_client_core::SessionIdentity identity;
  kestrune_client_core::Effect effect;
  kestrune_client_core::EffectOutcome outcome = kestrune_client_core::EffectOutcome::applied();

  friend bool operator==(const Ack&, const Ack&) = default;
};

// The acknowledgement in `text`, or the JSON reader's error with its position.
tide_link::ReadResult<Ack> parse_ack(std::string_view text);
inline tide_link::ReadResult<Ack> parse_document(std::string_view text, std::type_identity<Ack>) {
  return parse_ack(text);
}

}  // namespace kestrune_file_bridge
