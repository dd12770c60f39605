#include "tide_link/client/usage_error.h"

#include <fmt/format.h>

#include <algorithm>
#include <type_traits>
#include <vector>

namespace tide_link {
namespace {

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

std::string quoted_name_set(const InternedSet& names) {
  std::vector<InternedString> sorted(names.begin(), names.end());
  std::sort(sorted.begin(), sorted.end());
  std::string out = "{";
  bool first = true;
  for (const InternedString& name : sorted) {
    if (!first) out += ", ";
    first = false;
    append_quoted(out, name.view());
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
          static_assert(std::is_same_v<E, UsageError::UnknownLocation>);
          return fmt::format("{} doesn't have a location with ID {}", e.game.view(), e.location);
        }
      },
      error.value);
}

}  // namespace tide_link
