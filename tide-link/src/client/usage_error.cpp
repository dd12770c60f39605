/*
 * Describes mistakes in how the client was called, such as connecting without a game or a suitable
 * tag, as readable text.
 */
#include "tide_link/client/usage_error.h"

#include <fmt/format.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#include "tide_link/json/found_text.h"

namespace tide_link {

std::string quoted_name_set(const InternedSet& names) {
  std::vector<InternedString> sorted(names.begin(), names.end());
  // Sorted so that the message follows the order of the names and not the iteration order of the
  // set. An empty set gives "{}".
  std::sort(sorted.begin(), sorted.end());
  std::string out = "{";
  bool first = true;
  for (const InternedString& name : sorted) {
    if (!first) out += ", ";
    first = false;
    write_found_string(out, name.view());
  }
  out += '}';
  return out;
}

std::string to_string(const UsageError& error) {
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, UsageError::NoGameOrTag>) {
          return fmt::format(
              "game was None but tags {} didn't contain \"HintGame\", \"Tracker\", or "
              "\"TextOnly\"",
              quoted_name_set(e.tags));
        } else {
          // A new kind of usage error without its own branch fails to compile here.
          static_assert(std::is_same_v<E, UsageError::UnknownLocation>);
          return fmt::format("{} doesn't have a location with ID {}", e.game.view(), e.location);
        }
      },
      error.value);
}

}  // namespace tide_link
