/*
 * Translates between text colours and their lower-case names by using an enumerator's numeric
 * value as the index into one table.
 */
#include "tide_link/protocol/text_color.h"

#include <array>

namespace tide_link {
namespace {

// The order must follow the enumerators' values: "red" sits at index 3, so lookups in both
// directions tie it to value 3.
constexpr std::array<std::string_view, kTextColorCount> kNames = {
    "bold",     "underline", "black",   "red",        "green",    "yellow",
    "blue",     "magenta",   "cyan",    "white",      "black_bg", "red_bg",
    "green_bg", "yellow_bg", "blue_bg", "magenta_bg", "cyan_bg",  "white_bg",
};

}  // namespace

std::string_view text_color_name(TextColor color) {
  return kNames[static_cast<std::size_t>(color)];
}

std::span<const std::string_view> text_color_names() { return kNames; }

std::optional<TextColor> text_color_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<TextColor>(i);
  }
  return std::nullopt;
}

}  // namespace tide_link
