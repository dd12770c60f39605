#include "kestrune_client_gui/window_fonts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrune_client_gui {
namespace {

constexpr ImWchar kEllipsis = 0x2026;

// The toolkit's own font has no "…", which the status line uses; each font gets one drawn here
// as three dots on the baseline, so the text is not shown with the fallback glyph.
struct EllipsisGlyph {
  ImFont* font;
  int rect_id;
  int dot;
  int spacing;
};

EllipsisGlyph reserve_ellipsis(ImFontAtlas& atlas, ImFont* font, float size) {
  const int dot = std::max(1, static_cast<int>(std::lround(size / 13.0f)));
  const int spacing = dot * 2;
  const int width = dot * 3 + spacing * 2;
  const float advance = static_cast<float>(width + dot * 2);
  // Glyph offsets count from the top of the line; the dots sit just above the baseline.
  const ImVec2 offset(static_cast<float>(dot), std::round(size * 0.77f) - static_cast<float>(dot));
  const int rect_id = atlas.AddCustomRectFontGlyph(font, kEllipsis, width, dot, advance, offset);
  return {font, rect_id, dot, spacing};
}

void paint_ellipsis(ImFontAtlas& atlas, const EllipsisGlyph& glyph) {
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
  std::vector<EllipsisGlyph> glyphs;
  for (float size : {13.0f, 20.0f, 11.0f}) {  // body, heading, small
    ImFontConfig config;
    config.SizePixels = size;
    ImFont* font = atlas.AddFontDefault(&config);
    glyphs.push_back(reserve_ellipsis(atlas, font, size));
  }
  atlas.Build();
  for (const auto& glyph : glyphs) paint_ellipsis(atlas, glyph);
}

}  // namespace kestrune_client_gui
