#include "kestrune_client_gui/window_fonts.h"

#include <imgui_freetype.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "cjk_face_choice.h"
#include "cjk_face_fit.h"
#include "embedded_fonts.h"
#include "system_fonts.h"
#include "tide_link/env/file_io.h"
#include "window_glyph_ranges.h"

namespace kestrune_client_gui {
namespace {

// How many of fontconfig's faces for a script are tried before the script goes without.
constexpr std::size_t kCandidatesPerScript = 3;

using FontFile = tide_link::Result<std::shared_ptr<const std::string>, std::string>;

FontFile read_font_file(tide_link::Env& env, const std::filesystem::path& file) {
  auto bytes = tide_link::read_whole_file(env, file, kMaxCjkFontFileBytes);
  if (!bytes) {
    if (bytes.error().code == EFBIG) {
      return tide_link::Err("the file is larger than " +
                            std::to_string(kMaxCjkFontFileBytes >> 20) + " MiB");
    }
    return tide_link::Err("the file cannot be read: " + bytes.error().text());
  }
  return std::make_shared<const std::string>(std::move(*bytes));
}

// The faces of find_cjk_fonts once chosen, read and checked, kept while other faces are tried.
class FaceChecks {
 public:
  explicit FaceChecks(tide_link::Env& env) : env_(env) {}

  tide_link::Result<CjkFont, std::string> check(const CjkFaceChoice& choice) {
    for (const CjkFont& font : accepted_) {
      if (font.file == choice.face.file && font.face_index == choice.face.index &&
          font.scripts == choice.scripts) {
        return font;
      }
    }
    auto [file, first_use] = files_.try_emplace(choice.face.file, nullptr);
    if (first_use) file->second = read_font_file(env_, choice.face.file);
    if (!file->second) return tide_link::Err(file->second.error());
    const std::string& bytes = **file->second;
    auto heights = fitter_.fit(bytes, choice.face.index, cjk_ranges(choice.scripts));
    if (!heights) return tide_link::Err(heights.error());
    accepted_.push_back(
        {choice.scripts, choice.face.file, choice.face.index, *file->second, *heights});
    return accepted_.back();
  }

 private:
  tide_link::Env& env_;
  const CjkFaceFitter fitter_;
  std::map<std::filesystem::path, FontFile> files_;  // each read once
  std::vector<CjkFont> accepted_;
};

std::string left_out_line(const FontFace& face, const std::string& why) {
  return "CJK font " + face.file.string() + " (face " + std::to_string(face.index) +
         ") left out: " + why;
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
                    int pixel_height) {
  ImFontConfig config;
  config.MergeMode = true;
  config.FontDataOwnedByAtlas = false;
  config.FontNo = font.face_index;
  config.PixelSnapH = true;
  // Unhinted, the builder draws exactly the outline find_cjk_fonts checked: a font's hinting
  // program may move its points anywhere.
  config.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_NoHinting;
  atlas.AddFontFromMemoryTTF(font_data(*font.bytes), static_cast<int>(font.bytes->size()),
                             static_cast<float>(pixel_height), &config, ranges.data());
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
  for (const CjkFont& font : cjk_fonts) ranges.push_back(cjk_ranges(font.scripts));

  for (std::size_t size = 0; size < kWindowFontSizes.size(); ++size) {
    add_embedded_font(atlas, dejavu_sans_ttf(), kWindowFontSizes[size]);
    for (std::size_t i = 0; i < cjk_fonts.size(); ++i) {
      merge_cjk_font(atlas, cjk_fonts[i], ranges[i], cjk_fonts[i].pixel_heights[size]);
    }
  }
  ImFont* monospace = add_embedded_font(atlas, dejavu_sans_mono_ttf(), kWindowFontSizes[0]);
  if (!atlas.Build()) return false;
  lend_missing_glyphs(*atlas.Fonts[kBodyFont], *monospace);
  // The font data and ranges are not needed once the glyphs are in the atlas.
  atlas.ClearInputData();
  return true;
}

}  // namespace

CjkFontSearch find_cjk_fonts(tide_link::Env& env) {
  const SystemFonts system;
  std::vector<std::vector<FontFace>> candidates;
  for (const CjkScriptInfo& script : cjk_scripts()) {
    candidates.push_back(system.find(script.language, script.samples, kCandidatesPerScript));
  }
  FaceChecks checks(env);
  std::vector<FontFace> left_out;
  CjkFontSearch search;
  // Each round takes every face chosen or leaves one more out, so the rounds come to an end.
  for (bool settled = false; !settled;) {
    settled = true;
    search.fonts.clear();
    for (const CjkFaceChoice& choice : choose_cjk_faces(candidates, left_out)) {
      auto font = checks.check(choice);
      if (!font) {
        left_out.push_back(choice.face);
        search.left_out.push_back(left_out_line(choice.face, font.error()));
        settled = false;
        break;
      }
      search.fonts.push_back(std::move(*font));
    }
  }
  return search;
}

void load_window_fonts(ImGuiIO& io, std::span<const CjkFont> cjk_fonts) {
  if (!build_atlas(*io.Fonts, cjk_fonts)) build_atlas(*io.Fonts, {});
}

void load_window_fonts(ImGuiIO& io, tide_link::Env& env) {
  const CjkFontSearch search = find_cjk_fonts(env);
  for (const std::string& line : search.left_out) std::fprintf(stderr, "%s\n", line.c_str());
  load_window_fonts(io, search.fonts);
}

void release_freed_memory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace kestrune_client_gui
