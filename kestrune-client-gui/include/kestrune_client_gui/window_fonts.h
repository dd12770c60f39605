#pragma once
// The window's fonts: DejaVu Sans, built into the program, for body text, headings and small
// text, and DejaVu Sans Mono for monospace lines. Chinese, Japanese and Korean characters come
// from fonts found on the system; without one they are drawn as "?".

#include <imgui.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tide_link/env/env.h"

namespace kestrune_client_gui {

// Positions of the fonts in the atlas, where the panels find them.
inline constexpr int kBodyFont = 0;
inline constexpr int kHeadingFont = 1;
inline constexpr int kSmallFont = 2;
inline constexpr int kMonospaceFont = 3;  // at the body's size

enum class CjkScript { Japanese, SimplifiedChinese, TraditionalChinese, Korean };

// A system font face merged into the fonts for the characters of the scripts it draws.
struct CjkFont {
  std::vector<CjkScript> scripts;  // in the order the scripts are merged
  std::filesystem::path file;
  int face_index = 0;
  std::shared_ptr<const std::string> bytes;  // the whole file
  // The size the face is built at (its ascent plus descent, in pixels) in the body, heading and
  // small fonts, so that its ideographs match DejaVu Sans whatever its own metrics.
  std::array<int, 3> pixel_heights{};
};

struct CjkFontSearch {
  std::vector<CjkFont> fonts;
  // One line for each face left out, naming its file and why.
  std::vector<std::string> left_out;
};

// The most of a font file that is read; a larger file is left out.
inline constexpr std::size_t kMaxCjkFontFileBytes = std::size_t{64} << 20;

// For each script, the face that fontconfig offers for it, read through `env`, unless a face
// already taken for another script holds the script's samples too: then that face draws both,
// so that one line never mixes two designs. A file that serves several faces is read once.
// Every face is checked with FreeType before it is taken: one that cannot be read or opened,
// whose file exceeds kMaxCjkFontFileBytes, or with a glyph too large for the atlas, is left out,
// and the script gets fontconfig's next face for it. A script for which no installed font has
// its sample characters gets none. Never fails. Main thread.
CjkFontSearch find_cjk_fonts(tide_link::Env& env);

// Adds the body, heading, small and monospace fonts to the atlas at kBodyFont to kMonospaceFont,
// merges each of `cjk_fonts` (as find_cjk_fonts gives them) into the first three for its
// scripts' characters, and builds the atlas. Monospace lines draw the characters its face lacks
// with the body font's glyphs. If the atlas cannot be built with the CJK fonts, it is built
// without them. Afterwards the atlas holds no reference to `cjk_fonts` and cannot be built
// again. Call once per ImGui context, before its first frame. Main thread.
void load_window_fonts(ImGuiIO& io, std::span<const CjkFont> cjk_fonts);

// find_cjk_fonts, one line on standard error for each face it left out, and load_window_fonts
// with the fonts it found; the font files are released again before this returns.
void load_window_fonts(ImGuiIO& io, tide_link::Env& env);

// Gives the memory that the program has freed back to the system. Building the atlas and
// reading the font files free tens of megabytes at once, which the allocator would otherwise
// keep; call once the first frame has uploaded the atlas and its copy in memory is cleared.
void release_freed_memory();

}  // namespace kestrune_client_gui
