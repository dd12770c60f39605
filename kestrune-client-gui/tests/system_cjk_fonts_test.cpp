// The CJK faces the window takes from the system, with fontconfig limited to the folders each
// test names: a damaged face is left out and the window's fonts are still built, and whatever
// its metrics, a face's ideographs stand beside DejaVu Sans as a reader expects. The fonts are
// measured in the built atlas, as they are drawn.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "altered_font/altered_font.h"
#include "cjk_face_fit.h"
#include "fontconfig_scope.h"
#include "kestrune_client_gui/window_fonts.h"
#include "tide_link/env/env.h"

namespace kestrune_client_gui {
namespace {

constexpr const char* kWenQuanYiPackage = "fonts-wqy-microhei";
const std::filesystem::path kWenQuanYi = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr const char* kNotoPackage = "fonts-noto-cjk";
const std::filesystem::path kNoto = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

std::string read_installed(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

enum class Copy { kUnaltered, kDamaged, kStretchedByItsHinting };

// WenQuanYi Micro Hei as it is installed, or with its outline of 日 replaced: by a valid triangle
// far beyond its em, or by a small triangle whose hinting program moves a point 16,000 px up.
std::string copy_of_wenquanyi(Copy copy) {
  std::string font = read_installed(kWenQuanYi);
  std::optional<std::string> altered = font;
  if (copy == Copy::kDamaged) {
    altered = test_support::with_triangle_glyph(std::move(font), 0, U'\u65E5', {-16000, -16000},
                                                {16000, -16000}, {0, 16000});
  } else if (copy == Copy::kStretchedByItsHinting) {
    // SVTCA[y]; PUSHB 2; MDAP[r]; PUSHB 2; PUSHW 16000; PUSHW 4096 (64 px); MUL; SHPIX
    const std::string_view program("\x00\xB0\x02\x2F\xB0\x02\xB8\x3E\x80\xB8\x10\x00\x63\x38", 14);
    altered = test_support::with_triangle_glyph(std::move(font), 0, U'\u65E5', {200, 0}, {1800, 0},
                                                {1000, 1600}, program);
  }
  EXPECT_TRUE(altered.has_value());
  return altered.value_or("");
}

class SystemCjkFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kWenQuanYi)) {
      GTEST_SKIP() << "install " << kWenQuanYiPackage << ": its font is altered for these tests";
    }
    ImGui::CreateContext();
  }
  void TearDown() override {
    if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
  }

  static ImFontAtlas& atlas() { return *ImGui::GetIO().Fonts; }

  // Every glyph of the window's fonts is within the bound a system face's glyphs are held to.
  static void expect_no_oversized_glyph() {
    for (int font = kBodyFont; font <= kSmallFont; ++font) {
      const float bound = kMaxGlyphSideToFontSize * kWindowFontSizes[font];
      for (const ImFontGlyph& glyph : atlas().Fonts[font]->Glyphs) {
        EXPECT_LE(glyph.X1 - glyph.X0, bound) << "U+" << std::hex << glyph.Codepoint;
        EXPECT_LE(glyph.Y1 - glyph.Y0, bound) << "U+" << std::hex << glyph.Codepoint;
      }
    }
  }
};

TEST_F(SystemCjkFonts, ADamagedFaceIsLeftOutWithALineNamingItAndTheWindowsFontsAreBuilt) {
  struct Case {
    const char* name;
    Copy copy;
    bool installed_folder;
    std::optional<std::filesystem::path> expected_face;  // drawing all four scripts
  };
  const std::filesystem::path copy_name = "wqy-microhei-copy.ttc";
  for (const Case& c : {
           Case{"the damaged copy alone", Copy::kDamaged, false, std::nullopt},
           Case{"the undamaged copy alone", Copy::kUnaltered, false, copy_name},
           Case{"the damaged copy and the installed font", Copy::kDamaged, true, kWenQuanYi},
           // Drawn unhinted, its outline is what was checked.
           Case{"a copy stretched by its hinting", Copy::kStretchedByItsHinting, false, copy_name},
       }) {
    SCOPED_TRACE(c.name);
    std::vector<std::filesystem::path> folders = {kDejaVuFolder};
    if (c.installed_folder) folders.push_back(kWenQuanYi.parent_path());
    const FontconfigScope fontconfig(folders);
    const std::filesystem::path copy = fontconfig.fonts() / copy_name;
    write(copy, copy_of_wenquanyi(c.copy));

    const CjkFontSearch search = find_cjk_fonts(tide_link::posix_env());
    if (c.expected_face) {
      ASSERT_EQ(search.fonts.size(), 1u);
      EXPECT_EQ(search.fonts[0].file.filename(), c.expected_face->filename());
      EXPECT_EQ(search.fonts[0].scripts.size(), 4u);
    } else {
      EXPECT_TRUE(search.fonts.empty());
    }
    EXPECT_EQ(search.left_out.empty(), c.copy != Copy::kDamaged);
    for (const std::string& line : search.left_out) {
      EXPECT_NE(line.find(copy.string()), std::string::npos) << line;
      EXPECT_NE(line.find("U+65E5"), std::string::npos) << line;
    }

    ImGui::DestroyContext();
    ImGui::CreateContext();
    load_window_fonts(ImGui::GetIO(), search.fonts);
    ASSERT_TRUE(atlas().IsBuilt());
    const ImFontGlyph* day = atlas().Fonts[kBodyFont]->FindGlyph(U'\u65E5');
    if (c.expected_face) {
      EXPECT_NE(day, atlas().Fonts[kBodyFont]->FallbackGlyph);
    } else {
      EXPECT_EQ(day, atlas().Fonts[kBodyFont]->FallbackGlyph);  // drawn as "?"
    }
    expect_no_oversized_glyph();
  }
}

TEST_F(SystemCjkFonts, BitFlipsInTheGlyphTableNeverGiveTheAtlasAnOversizedGlyph) {
  const std::string installed = read_installed(kWenQuanYi);
  // Seeds whose flips leave the face whole (1, 2), make a glyph far too tall (3) or too wide
  // (10), only just too wide (59), or break a glyph's data (5).
  for (std::uint32_t seed : {1u, 2u, 3u, 10u, 59u, 5u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const FontconfigScope fontconfig({kDejaVuFolder});
    const std::filesystem::path copy = fontconfig.fonts() / "wqy-microhei-flipped.ttc";
    write(copy, test_support::with_flipped_glyph_bits(installed, 0, 8, seed).value_or(""));

    const CjkFontSearch search = find_cjk_fonts(tide_link::posix_env());
    for (const std::string& line : search.left_out) {
      EXPECT_NE(line.find(copy.string()), std::string::npos) << line;
    }
    ImGui::DestroyContext();
    ImGui::CreateContext();
    load_window_fonts(ImGui::GetIO(), search.fonts);
    ASSERT_TRUE(atlas().IsBuilt());
    expect_no_oversized_glyph();
  }
}

// By the system's rules, fontconfig offers WenQuanYi for Japanese and Korean but Noto's regional
// faces for Chinese when both are installed, and with Noto alone its regional face for each
// language. Either way one face draws every script.
TEST_F(SystemCjkFonts, OneInstalledFaceDrawsEveryScriptItCovers) {
  if (!std::filesystem::exists(kNoto)) {
    GTEST_SKIP() << "install " << kNotoPackage << " to check a system with two CJK fonts";
  }
  struct Case {
    const char* name;
    std::vector<std::filesystem::path> folders;
    std::filesystem::path expected;
  };
  for (const Case& c : {Case{"both", {kWenQuanYi.parent_path(), kNoto.parent_path()}, kWenQuanYi},
                        Case{"Noto alone", {kNoto.parent_path()}, kNoto}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::filesystem::path> folders = {kDejaVuFolder};
    folders.insert(folders.end(), c.folders.begin(), c.folders.end());
    const FontconfigScope fontconfig(folders, /*system_rules=*/true);
    const CjkFontSearch search = find_cjk_fonts(tide_link::posix_env());
    ASSERT_EQ(search.fonts.size(), 1u);
    EXPECT_EQ(search.fonts[0].file, c.expected);
    EXPECT_EQ(search.fonts[0].scripts.size(), 4u);
  }
}

// The ink of a glyph as the atlas draws it, in pixels. The rows of its box between the first and
// the last are inked through; the first and the last count with their share of ink, their
// strongest coverage against that of the row next to them (a stem or a stroke drawn across two
// columns is weaker in every row alike).
struct Ink {
  double height = 0;
  double bottom = 0;  // the lower edge of the ink, below the top of the line
};

Ink ink_of(const ImFontAtlas& atlas, const ImFontGlyph& glyph) {
  const auto column = [&](float u) {
    return static_cast<int>(std::lround(static_cast<double>(u) * atlas.TexWidth));
  };
  const auto row = [&](float v) {
    return static_cast<int>(std::lround(static_cast<double>(v) * atlas.TexHeight));
  };
  std::vector<double> strongest;
  for (int y = row(glyph.V0); y < row(glyph.V1); ++y) {
    int in_row = 0;
    for (int x = column(glyph.U0); x < column(glyph.U1); ++x) {
      in_row = std::max<int>(in_row, atlas.TexPixelsAlpha8[y * atlas.TexWidth + x]);
    }
    strongest.push_back(in_row);
  }
  Ink ink;
  if (strongest.size() < 2) return ink;
  const double top = strongest.front() / std::max(strongest[0], strongest[1]);
  const double bottom =
      strongest.back() / std::max(strongest.back(), strongest[strongest.size() - 2]);
  ink.height = static_cast<double>(strongest.size()) - 2 + top + bottom;
  ink.bottom = static_cast<double>(glyph.Y0) + static_cast<double>(strongest.size()) - 1 + bottom;
  return ink;
}

struct SizeCase {
  const char* name;
  const char* package;  // installs the font the case starts from
  std::filesystem::path font;
  // The case's line metrics for the font (ascender, descender in font units), when it is altered.
  std::optional<std::pair<std::int16_t, std::int16_t>> line_metrics;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class CjkFontSize : public SystemCjkFonts, public ::testing::WithParamInterface<SizeCase> {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(GetParam().font)) {
      GTEST_SKIP() << "install " << GetParam().package << " to check " << GetParam().name;
    }
    ImGui::CreateContext();
  }
};

// Common ideographs of every script's set, each with strokes reaching its ink's top and bottom.
constexpr std::u32string_view kMeasuredIdeographs = U"日本中人天字";

TEST_P(CjkFontSize, IdeographsStandAFifthTallerThanACapitalOnItsBaseline) {
  const FontconfigScope fontconfig({kDejaVuFolder});
  const std::filesystem::path copy = fontconfig.fonts() / GetParam().font.filename();
  std::string font = read_installed(GetParam().font);
  if (const auto& metrics = GetParam().line_metrics) {
    font = test_support::with_line_metrics(std::move(font), 0, metrics->first, metrics->second)
               .value_or("");
  }
  write(copy, font);
  const CjkFontSearch search = find_cjk_fonts(tide_link::posix_env());
  ASSERT_EQ(search.fonts.size(), 1u);
  load_window_fonts(ImGui::GetIO(), search.fonts);

  for (int font_index = kBodyFont; font_index <= kSmallFont; ++font_index) {
    SCOPED_TRACE("font size " + std::to_string(kWindowFontSizes[font_index]));
    const ImFont& drawn = *atlas().Fonts[font_index];
    const Ink capital = ink_of(atlas(), *drawn.FindGlyphNoFallback('H'));
    std::vector<double> ratios;
    for (char32_t c : kMeasuredIdeographs) {
      const ImFontGlyph* glyph = drawn.FindGlyphNoFallback(static_cast<ImWchar>(c));
      ASSERT_NE(glyph, nullptr) << "U+" << std::hex << static_cast<unsigned>(c);
      const Ink ink = ink_of(atlas(), *glyph);
      ratios.push_back(ink.height / capital.height);
      // On DejaVu's baseline: ideographs reach a little below it, as they are designed to.
      EXPECT_GE(ink.bottom, capital.bottom - 0.05 * ink.height) << "U+" << std::hex << +c;
      EXPECT_LE(ink.bottom, capital.bottom + 0.2 * ink.height) << "U+" << std::hex << +c;
      EXPECT_GE(glyph->Y0, 0.0f) << "U+" << std::hex << +c << " reaches into the line above";
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    EXPECT_NEAR(median, kIdeographToCapitalHeight, 0.12) << "capital H " << capital.height << " px";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faces, CjkFontSize,
    ::testing::Values(SizeCase{"WenQuanYiMicroHei", kWenQuanYiPackage, kWenQuanYi, std::nullopt},
                      // WenQuanYi with Noto Sans CJK's tall line metrics (1.16 em above, 0.288 em
                      // below), which the builder alone would shrink to a capital's height.
                      SizeCase{"WenQuanYiWithTallLineMetrics", kWenQuanYiPackage, kWenQuanYi,
                               std::pair<std::int16_t, std::int16_t>{2376, -590}},
                      SizeCase{"NotoSansCjk", kNotoPackage, kNoto, std::nullopt}),
    [](const ::testing::TestParamInfo<SizeCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kestrune_client_gui
