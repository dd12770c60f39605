#pragma once
// The caller asked the session client for something it cannot do.

#include <cstdint>
#include <string>
#include <variant>

#include "tide_link/interned_string.h"
#include "tide_link/protocol/room_info.h"

namespace tide_link {

struct UsageError {
  // Connecting without a game needs one of the tags "HintGame", "Tracker" or "TextOnly".
  struct NoGameOrTag {
    InternedSet tags;  // the tags of the connect options
    friend bool operator==(const NoGameOrTag&, const NoGameOrTag&) = default;
  };
  struct UnknownLocation {
    InternedString game;
    std::int64_t location;
    friend bool operator==(const UnknownLocation&, const UnknownLocation&) = default;
  };

  using Variant = std::variant<NoGameOrTag, UnknownLocation>;
  Variant value;

  friend bool operator==(const UsageError&, const UsageError&) = default;
};

// The text shown to the user for `error`.
std::string to_string(const UsageError& error);

// A set of names as {"a", "b"}: each quoted with backslash escapes, separated by ", ", in
// alphabetical order so that the text does not depend on hashing.
std::string quoted_name_set(const InternedSet& names);

}  // namespace tide_link
