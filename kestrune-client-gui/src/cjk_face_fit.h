#pragma once
// How a CJK face found on the system is drawn beside DejaVu Sans, worked out with FreeType before
// the atlas is built: the size to build it at for each of the window's font sizes, from its own
// metrics, and the check that no glyph the window asks of it is larger than the atlas builder
// can take. Main thread.

#include <imgui.h>

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "tide_link/result.h"

struct FT_LibraryRec_;

namespace kestrune_client_gui {

// The window's font sizes in pixels, at kBodyFont, kHeadingFont and kSmallFont.
inline constexpr std::array<float, 3> kWindowFontSizes = {13.0f, 20.0f, 11.0f};

// A CJK ideograph's ink is this many times as tall as DejaVu Sans's capital H at the same font
// size, as a browser shows the two scripts side by side.
inline constexpr double kIdeographToCapitalHeight = 1.2;

// No glyph of a system face may be wider or taller than this many times the font size. Real CJK
// glyphs stay within about 1.5 em; the bound keeps every glyph far below the 256 KiB block the
// builder copies each glyph bitmap into, and keeps a face full of oversized glyphs from swelling
// the atlas.
inline constexpr int kMaxGlyphSideToFontSize = 2;

// The size, in whole pixels of ascent plus descent (what the builder sizes a face by), at which a
// face is built for each of kWindowFontSizes.
using FacePixelHeights = std::array<int, 3>;

class CjkFaceFitter {
 public:
  // Measures DejaVu Sans's capital H at each window size, as the builder draws it.
  CjkFaceFitter();
  ~CjkFaceFitter();
  CjkFaceFitter(const CjkFaceFitter&) = delete;
  CjkFaceFitter& operator=(const CjkFaceFitter&) = delete;

  // Sizes face `face_index` of the font file `bytes` so that its ideographs (or, in a face
  // without them, its Hangul syllables) stand kIdeographToCapitalHeight times as tall as the
  // capital H, and checks every glyph it has for the zero-terminated code point pairs `ranges`
  // at those sizes. The face is to be built without hinting, so that the outline checked here
  // is the one the builder draws. The error says why the face cannot be used, for example
  // "the glyph of U+65E5 would be 4653 px tall at font size 13, more than 26".
  tide_link::Result<FacePixelHeights, std::string> fit(std::string_view bytes, int face_index,
                                                       std::span<const ImWchar> ranges) const;

 private:
  FT_LibraryRec_* library_ = nullptr;
  std::array<double, 3> capital_heights_{};  // in pixels, at kWindowFontSizes
};

}  // namespace kestrune_client_gui
