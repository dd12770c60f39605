#include "kestrune_client_gui/window_fonts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrune_client_gui {
namespace {

constexpr ImWchar kMiddleDot = 0x00B7;
constexpr ImWchar kEllipsis = 0x2026;

// Latin-1 from the toolkit's own font, except the middle dot: its "·" is a block as wide as a
// stem, which reads as a box in the heading. That one and "…", which the font lacks, are drawn
// below in every size, so that no fixed text falls back to another glyph.
constexpr ImWchar kFontRanges[] = {0x0020, kMiddleDot - 1, kMiddleDot + 1, 0x00FF, 0};

// The toolkit's font is monospace; its cell is 7 of 13 pixels wide.
float cell_width(float size) { return size * 7.0f / 13.0f; }

// The toolkit shifts its own glyphs down by one pixel per 13 of size.
float glyph_shift(float size) { return std::floor(size / 13.0f); }

// A drawn glyph: `count` square dots of side `dot`, `spacing` apart, in one row.
struct DottedGlyph {
  int rect_id;
  int dot;
  int spacing;
};

DottedGlyph reserve_dotted(ImFontAtlas& atlas, ImFont* font, ImWchar codepoint, int count, int dot,
                           int spacing, float advance, ImVec2 offset) {
  const int width = dot * count + spacing * (count - 1);
  const int rect_id = atlas.AddCustomRectFontGlyph(font, codepoint, width, dot, advance, offset);
  return {rect_id, dot, spacing};
}

// Three dots on the baseline.
DottedGlyph reserve_ellipsis(ImFontAtlas& atlas, ImFont* font, float size) {
  const int dot = std::max(1, static_cast<int>(std::lround(size / 13.0f)));
  const int spacing = dot * 2;
  const float advance = static_cast<float>(dot * 3 + spacing * 2 + dot * 2);
  // Glyph offsets count from the top of the line; the dots sit just above the baseline.
  const ImVec2 offset(static_cast<float>(dot), std::round(size * 0.77f) - static_cast<float>(dot));
  return reserve_dotted(atlas, font, kEllipsis, 3, dot, spacing, advance, offset);
}

// One dot in the middle of the cell, level with the middle of a lower-case letter.
DottedGlyph reserve_middle_dot(ImFontAtlas& atlas, ImFont* font, float size) {
  const int dot = std::max(2, static_cast<int>(std::lround(size / 7.0f)));
  const float advance = cell_width(size);
  const float centre_y = size * 0.53f + glyph_shift(size);
  const ImVec2 offset(std::round((advance - static_cast<float>(dot)) / 2.0f),
                      std::round(centre_y - static_cast<float>(dot) / 2.0f));
  return reserve_dotted(atlas, font, kMiddleDot, 1, dot, 0, advance, offset);
}

void paint_dotted(ImFontAtlas& atlas, const DottedGlyph& glyph) {
  unsigned char* pixels = nullptr;
  int atlas_width = 0;
  int atlas_height = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &atlas_width, &atlas_height);
  const ImFontAtlasCustomRect* rect = atlas.GetCustomRectByIndex(glyph.rect_id);
  if (pixels == nullptr || rect == nullptr || !rect->IsPacked()) return;
  auto* rgba = reinterpret_cast<unsigned int*>(pixels);
  for (int y = 0; y < rect->Height; ++y) {
    for (int x = 0; x < rect->Width; ++x) {
      const bool on_dot = x % (glyph.dot + glyph.spacing) < glyph.dot;
      rgba[(rect->Y + y) * atlas_width + rect->X + x] =
          on_dot ? IM_COL32_WHITE : IM_COL32(255, 255, 255, 0);
    }
  }
}

}  // namespace

void load_window_fonts(ImGuiIO& io) {
  ImFontAtlas& atlas = *io.Fonts;
  std::vector<DottedGlyph> glyphs;
  for (float size : {13.0f, 20.0f, 11.0f}) {  // body, heading, small
    ImFontConfig config;
    config.SizePixels = size;
    config.GlyphRanges = kFontRanges;
    ImFont* font = atlas.AddFontDefault(&config);
    glyphs.push_back(reserve_ellipsis(atlas, font, size));
    glyphs.push_back(reserve_middle_dot(atlas, font, size));
  }
  atlas.Build();
  for (const auto& glyph : glyphs) paint_dotted(atlas, glyph);
}

}  // namespace kestrune_client_gui
