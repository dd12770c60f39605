#include "kestrune_client_gui/window_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui_freetype.h>

#include <cmath>
#include <map>
#include <utility>

#include "embedded_fonts.h"
#include "system_fonts.h"
#include "tide_link/env/file_io.h"
#include "window_glyph_ranges.h"

namespace kestrune_client_gui {
namespace {

constexpr float kBodySize = 13.0f;
constexpr float kHeadingSize = 20.0f;
constexpr float kSmallSize = 11.0f;

std::shared_ptr<const std::string> read_font_file(tide_link::Env& env,
                                                  const std::filesystem::path& file) {
  auto bytes = tide_link::read_file(env, file, kMaxCjkFontFileBytes + 1);
  if (!bytes || bytes->size() > kMaxCjkFontFileBytes) return nullptr;
  return std::make_shared<const std::string>(std::move(*bytes));
}

// The atlas fails as a whole on a face that FreeType cannot open, so such a face is left out
// before it gets there.
bool opens_as_font(const std::string& bytes, int index) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  const bool opened = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                         static_cast<FT_Long>(bytes.size()), index, &face) == 0;
  if (opened) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return opened;
}

// The toolkit only reads font data it does not own.
void* font_data(std::span<const unsigned char> bytes) {
  return const_cast<unsigned char*>(bytes.data());
}
void* font_data(const std::string& bytes) { return const_cast<char*>(bytes.data()); }

ImFont* add_embedded_font(ImFontAtlas& atlas, std::span<const unsigned char> bytes, float size) {
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;
  return atlas.AddFontFromMemoryTTF(font_data(bytes), static_cast<int>(bytes.size()), size, &config,
                                    dejavu_ranges().data());
}

void merge_cjk_font(ImFontAtlas& atlas, const CjkFont& font, const std::vector<ImWchar>& ranges,
                    float size) {
  ImFontConfig config;
  config.MergeMode = true;
  config.FontDataOwnedByAtlas = false;
  config.FontNo = font.face_index;
  config.PixelSnapH = true;
  atlas.AddFontFromMemoryTTF(font_data(*font.bytes), static_cast<int>(font.bytes->size()), size,
                             &config, ranges.data());
}

// Gives `to` each glyph of `from` that it lacks, drawn from the same place in the atlas and set
// on `to`'s baseline. Both fonts have the same size.
void lend_missing_glyphs(const ImFont& from, ImFont& to) {
  const float shift = std::round(to.Ascent) - std::round(from.Ascent);
  for (const ImFontGlyph& glyph : from.Glyphs) {
    const auto codepoint = static_cast<ImWchar>(glyph.Codepoint);
    if (to.FindGlyphNoFallback(codepoint) != nullptr) continue;
    to.AddGlyph(nullptr, codepoint, glyph.X0, glyph.Y0 + shift, glyph.X1, glyph.Y1 + shift,
                glyph.U0, glyph.V0, glyph.U1, glyph.V1, glyph.AdvanceX);
  }
  to.BuildLookupTable();
}

bool build_atlas(ImFontAtlas& atlas, std::span<const CjkFont> cjk_fonts) {
  atlas.Clear();
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  std::vector<std::vector<ImWchar>> ranges;  // kept until the atlas is built
  ranges.reserve(cjk_fonts.size());
  for (const CjkFont& font : cjk_fonts) ranges.push_back(cjk_ranges(font.script));

  for (float size : {kBodySize, kHeadingSize, kSmallSize}) {
    add_embedded_font(atlas, dejavu_sans_ttf(), size);
    for (std::size_t i = 0; i < cjk_fonts.size(); ++i) {
      merge_cjk_font(atlas, cjk_fonts[i], ranges[i], size);
    }
  }
  ImFont* monospace = add_embedded_font(atlas, dejavu_sans_mono_ttf(), kBodySize);
  if (!atlas.Build()) return false;
  lend_missing_glyphs(*atlas.Fonts[kBodyFont], *monospace);
  // The font data and ranges are not needed once the glyphs are in the atlas.
  atlas.ClearInputData();
  return true;
}

}  // namespace

std::vector<CjkFont> find_cjk_fonts(tide_link::Env& env) {
  const SystemFonts system;
  std::map<std::filesystem::path, std::shared_ptr<const std::string>> files;  // each read once
  std::vector<CjkFont> fonts;
  for (const CjkScriptInfo& script : cjk_scripts()) {
    auto face = system.find(script.language, script.samples);
    if (!face) continue;
    auto [file, first_use] = files.try_emplace(face->file);
    if (first_use) file->second = read_font_file(env, face->file);
    if (file->second == nullptr || !opens_as_font(*file->second, face->index)) continue;
    fonts.push_back({script.script, face->file, face->index, file->second});
  }
  return fonts;
}

void load_window_fonts(ImGuiIO& io, std::span<const CjkFont> cjk_fonts) {
  if (!build_atlas(*io.Fonts, cjk_fonts)) build_atlas(*io.Fonts, {});
}

}  // namespace kestrune_client_gui
