#pragma once
// One reason the server gave for refusing a Connect (an entry of ConnectionRefused's `errors`).

#include <string>
#include <string_view>

namespace tide_link {

struct ConnectionRefusedReason {
  enum class Kind {
    InvalidSlot,
    InvalidGame,
    IncompatibleVersion,
    InvalidPassword,
    InvalidItemsHandling,
    Other,
  };
  Kind kind = Kind::Other;
  // The server's code as received; shown for Other.
  std::string code;

  friend bool operator==(const ConnectionRefusedReason&, const ConnectionRefusedReason&) = default;
};

// Maps a server code to its reason; the comparison is exact and case-sensitive, and every code
// that is not one of the five known ones (the empty one included) becomes Other.
ConnectionRefusedReason parse_refusal_reason(std::string_view code);

// The text shown to the user for `reason`.
std::string to_string(const ConnectionRefusedReason& reason);

}  // namespace tide_link
