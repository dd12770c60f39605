#pragma once
// The colours and styles a coloured text part of a print message can carry.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tide_link {

// In the protocol's order; the index is the value's position.
enum class TextColor : std::uint8_t {
  Bold,
  Underline,
  Black,
  Red,
  Green,
  Yellow,
  Blue,
  Magenta,
  Cyan,
  White,
  BlackBg,
  RedBg,
  GreenBg,
  YellowBg,
  BlueBg,
  MagentaBg,
  CyanBg,
  WhiteBg,
};

inline constexpr std::size_t kTextColorCount = 18;

// The protocol name of a colour ("bold", "red_bg").
std::string_view text_color_name(TextColor color);

// The 18 names in the colours' order.
std::span<const std::string_view> text_color_names();

// The colour whose protocol name is exactly `name` (case-sensitive), or none.
std::optional<TextColor> text_color_from_name(std::string_view name);

}  // namespace tide_link
