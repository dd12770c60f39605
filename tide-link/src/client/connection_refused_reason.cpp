/*
 * Turns the code string of a refused connection into a typed reason, and a reason back into
 * readable text. Both directions scan one constant table, so a row added there is parsed and
 * described without further code. A code that is absent from the table is kept verbatim under the
 * kind Other, so callers can still show what was received.
 */
#include "tide_link/client/connection_refused_reason.h"

#include <array>
#include <utility>

namespace tide_link {
namespace {

struct KnownReason {
  ConnectionRefusedReason::Kind kind;
  std::string_view code;
  std::string_view text;
};

constexpr std::array kKnownReasons{
    KnownReason{ConnectionRefusedReason::Kind::InvalidSlot, "InvalidSlot",
                "the name provided doesn't match any names on the server"},
    KnownReason{ConnectionRefusedReason::Kind::InvalidGame, "InvalidGame",
                "this player isn't playing the expected game"},
    KnownReason{ConnectionRefusedReason::Kind::IncompatibleVersion, "IncompatibleVersion",
                "tide-link 3.0.1 isn't compatible with this Archipelago server"},
    KnownReason{ConnectionRefusedReason::Kind::InvalidPassword, "InvalidPassword",
                "invalid or missing password"},
    KnownReason{ConnectionRefusedReason::Kind::InvalidItemsHandling, "InvalidItemsHandling",
                "invalid ItemsHandling flag"},
};

}  // namespace

ConnectionRefusedReason parse_refusal_reason(std::string_view code) {
  for (const KnownReason& known : kKnownReasons) {
    if (known.code == code) return ConnectionRefusedReason{known.kind, std::string(code)};
  }
  return ConnectionRefusedReason{ConnectionRefusedReason::Kind::Other, std::string(code)};
}

std::string to_string(const ConnectionRefusedReason& reason) {
  for (const KnownReason& known : kKnownReasons) {
    if (known.kind == reason.kind) return std::string(known.text);
  }
  // The match above goes by kind alone. Other has no row, so such a reason prints its raw code.
  return reason.code;
}

}  // namespace tide_link
