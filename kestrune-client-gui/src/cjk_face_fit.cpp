#include "cjk_face_fit.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "embedded_fonts.h"

namespace kestrune_client_gui {
namespace {

// A face is sized by the median ink height of those of these it has: the ideographs of the
// scripts' samples, or Hangul syllables in a face without them.
constexpr std::u32string_view kSizingIdeographs =
    U"\u65E5\u672C\u8A9E\u6C49\u8BED\u7B80\u4F53\u6F22\u7E41\u9AD4";
constexpr std::u32string_view kSizingHangul = U"\uD55C\uAD6D\uC5B4";

struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, args...);
  return text;
}

FacePtr open_face(FT_Library library, std::string_view bytes, int index) {
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                         static_cast<FT_Long>(bytes.size()), index, &face) != 0) {
    return nullptr;
  }
  return FacePtr(face);
}

// The builder's size request: ascent plus descent (FreeType's "real dimensions") made the
// given whole number of pixels.
bool request_pixel_height(FT_Face face, int pixels) {
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
  request.height = static_cast<FT_Long>(pixels) * 64;
  return FT_Request_Size(face, &request) == 0;
}

// The control box of a glyph's outline in font units, neither scaled nor hinted.
std::optional<FT_BBox> outline_box(FT_Face face, FT_UInt glyph) {
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    return std::nullopt;
  }
  FT_BBox box;
  FT_Outline_Get_CBox(&face->glyph->outline, &box);
  return box;
}

std::optional<FT_Pos> median_ink_height(FT_Face face, std::u32string_view characters) {
  std::vector<FT_Pos> heights;
  for (char32_t c : characters) {
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    if (glyph == 0) continue;
    if (auto box = outline_box(face, glyph)) heights.push_back(box->yMax - box->yMin);
  }
  if (heights.empty()) return std::nullopt;
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  return heights[heights.size() / 2];
}

// The builder draws DejaVu Sans hinted, as FreeType loads an outline by default.
double drawn_capital_height(FT_Face dejavu, float font_size) {
  const FT_UInt glyph = FT_Get_Char_Index(dejavu, 'H');
  if (!request_pixel_height(dejavu, static_cast<int>(font_size)) ||
      FT_Load_Glyph(dejavu, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) {
    return 0.0;
  }
  return static_cast<double>(dejavu->glyph->metrics.height) / 64.0;
}

struct Scaled {
  int pixel_height = 0;
  FT_Fixed x_scale = 0;
  FT_Fixed y_scale = 0;
};

// The whole pixel height whose scale brings `ink` (font units) nearest to `target` pixels.
std::optional<Scaled> scale_for_ink(FT_Face face, FT_Pos ink, double target, int guess) {
  std::optional<Scaled> best;
  double best_miss = 0.0;
  for (int pixels = std::max(1, guess - 1); pixels <= guess + 1; ++pixels) {
    if (!request_pixel_height(face, pixels)) continue;
    const FT_Size_Metrics& metrics = face->size->metrics;
    const double miss =
        std::abs(static_cast<double>(FT_MulFix(ink, metrics.y_scale)) / 64.0 - target);
    if (!best || miss < best_miss) {
      best = Scaled{pixels, metrics.x_scale, metrics.y_scale};
      best_miss = miss;
    }
  }
  return best;
}

// An unhinted outline is scaled point by point, so its scaled box is its box in font units
// times the scale, and the bitmap FreeType renders covers that box rounded out to whole pixels:
// at most one pixel more on each side.
double bitmap_side_bound(FT_Pos units, FT_Fixed scale) {
  return static_cast<double>(FT_MulFix(units, scale)) / 64.0 + 2.0;
}

}  // namespace

CjkFaceFitter::CjkFaceFitter() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return;
  library_ = library;
  const auto dejavu_bytes = dejavu_sans_ttf();
  FacePtr dejavu = open_face(
      library_,
      std::string_view(reinterpret_cast<const char*>(dejavu_bytes.data()), dejavu_bytes.size()), 0);
  if (dejavu == nullptr) return;
  for (std::size_t i = 0; i < kWindowFontSizes.size(); ++i) {
    capital_heights_[i] = drawn_capital_height(dejavu.get(), kWindowFontSizes[i]);
  }
}

CjkFaceFitter::~CjkFaceFitter() {
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

tide_link::Result<FacePixelHeights, std::string> CjkFaceFitter::fit(
    std::string_view bytes, int face_index, std::span<const ImWchar> ranges) const {
  if (library_ == nullptr) return tide_link::Err("FreeType cannot be started");
  FacePtr face = open_face(library_, bytes, face_index);
  if (face == nullptr) return tide_link::Err("FreeType cannot open it");
  if (FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE) != 0) {
    return tide_link::Err("it has no Unicode character map");
  }
  if (!FT_IS_SCALABLE(face)) return tide_link::Err("it has no outlines");

  auto reference = median_ink_height(face.get(), kSizingIdeographs);
  if (!reference) reference = median_ink_height(face.get(), kSizingHangul);
  if (!reference || *reference <= 0) {
    return tide_link::Err("it has none of the ideographs or Hangul syllables it is sized by");
  }
  const FT_Long line = face->ascender - face->descender;  // what its size is requested as
  std::array<Scaled, 3> scaled;
  FacePixelHeights heights{};
  for (std::size_t i = 0; i < kWindowFontSizes.size(); ++i) {
    const double font_size = kWindowFontSizes[i];
    const double target = kIdeographToCapitalHeight * capital_heights_[i];
    const double guess = target * static_cast<double>(line) / static_cast<double>(*reference);
    if (!(guess >= font_size / 2 && guess <= font_size * 3)) {
      return tide_link::Err(
          format("its line height is out of proportion to its ideographs (ascent %ld, descent %ld, "
                 "ideographs %ld units tall)",
                 static_cast<long>(face->ascender), static_cast<long>(face->descender),
                 static_cast<long>(*reference)));
    }
    auto best = scale_for_ink(face.get(), *reference, target, static_cast<int>(std::lround(guess)));
    if (!best) return tide_link::Err("FreeType cannot size it");
    scaled[i] = *best;
    heights[i] = best->pixel_height;
  }

  // The largest outline box among the glyphs asked of the face, each side on its own.
  FT_Pos widest = 0;
  FT_Pos tallest = 0;
  char32_t widest_char = 0;
  char32_t tallest_char = 0;
  for (std::size_t i = 0; i + 1 < ranges.size() && ranges[i] != 0; i += 2) {
    for (char32_t c = ranges[i]; c <= ranges[i + 1]; ++c) {
      const FT_UInt glyph = FT_Get_Char_Index(face.get(), c);
      if (glyph == 0) continue;
      auto box = outline_box(face.get(), glyph);
      if (!box) {
        return tide_link::Err(
            format("the glyph of U+%04X cannot be loaded as an outline", static_cast<unsigned>(c)));
      }
      if (box->xMax - box->xMin > widest) {
        widest = box->xMax - box->xMin;
        widest_char = c;
      }
      if (box->yMax - box->yMin > tallest) {
        tallest = box->yMax - box->yMin;
        tallest_char = c;
      }
    }
  }
  for (std::size_t i = 0; i < kWindowFontSizes.size(); ++i) {
    const int size = static_cast<int>(kWindowFontSizes[i]);
    const int bound = kMaxGlyphSideToFontSize * size;
    const double width = bitmap_side_bound(widest, scaled[i].x_scale);
    const double height = bitmap_side_bound(tallest, scaled[i].y_scale);
    if (width > bound || height > bound) {
      const bool wide = width >= height;
      return tide_link::Err(
          format("the glyph of U+%04X would be %.0f px %s at font size %d, more "
                 "than %d",
                 static_cast<unsigned>(wide ? widest_char : tallest_char), wide ? width : height,
                 wide ? "wide" : "tall", size, bound));
    }
  }
  return heights;
}

}  // namespace kestrune_client_gui
