#pragma once
// The caller asked the session client for something it cannot do.

#include <cstdint>
#include <set>
#include <string>
#include <variant>

#include "tide_link/interned_string.h"

namespace tide_link {

struct UsageError {
  // Connecting without a game needs one of the tags "HintGame", "Tracker" or "TextOnly".
  struct NoGameOrTag {
    std::set<InternedString> tags;  // the tags of the connect options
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

// A set of names as {"a", "b"}: each quoted with backslash escapes, separated by ", ".
std::string quoted_name_set(const std::set<InternedString>& names);

}  // namespace tide_link
