#pragma once
// Altered copies of an installed TrueType font, made at test time for the window's font tests:
// damaged glyphs, to show the window surviving a bad font file on the system, and other line
// metrics, to show how a face is sized. Each edit is made in place in one table of the file, so
// everything else (the glyph index too) stays as it was. For tests only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace test_support {

// A glyph outline point in font units.
struct FontPoint {
  std::int16_t x;
  std::int16_t y;
};

// The copy of `font` (a .ttf or a .ttc) whose face `face` draws `codepoint` as one closed
// triangle through `a`, `b`, `c`, with `instructions` as the glyph's own hinting program. None
// when the face has no such glyph, its data is too short to hold them, or a step from one point
// to the next does not fit 16 bits.
std::optional<std::string> with_triangle_glyph(std::string font, int face, char32_t codepoint,
                                               FontPoint a, FontPoint b, FontPoint c,
                                               std::string_view instructions = {});

// The copy of `font` with `count` bits flipped in face `face`'s glyph table, at places drawn
// from `seed`. None when the face has no glyph table.
std::optional<std::string> with_flipped_glyph_bits(std::string font, int face, int count,
                                                   std::uint32_t seed);

// The copy of `font` whose face `face` declares `ascender` and `descender` (negative below the
// baseline, in font units) as its line metrics, in both its horizontal header and its OS/2
// table. None when the face lacks either table.
std::optional<std::string> with_line_metrics(std::string font, int face, std::int16_t ascender,
                                             std::int16_t descender);

}  // namespace test_support
