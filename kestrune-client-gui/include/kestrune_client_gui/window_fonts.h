#pragma once
// The window's fonts: DejaVu Sans, built into the program, for body text, headings and small
// text, and DejaVu Sans Mono for monospace lines. Chinese, Japanese and Korean characters come
// from a font found on the system; without one they are drawn as "?".

#include <imgui.h>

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

// A system font face merged into the fonts for one script's characters.
struct CjkFont {
  CjkScript script;
  std::filesystem::path file;
  int face_index = 0;
  std::shared_ptr<const std::string> bytes;  // the whole file
};

// The most of a font file that is read; a larger file is left out.
inline constexpr std::size_t kMaxCjkFontFileBytes = std::size_t{64} << 20;

// For each script, the face that fontconfig offers for it, read through `env`; a file that
// serves several scripts is read once. A script for which no installed font has its sample
// characters is left out, and so is a face that cannot be read or opened, or whose file exceeds
// kMaxCjkFontFileBytes. Never fails. Main thread.
std::vector<CjkFont> find_cjk_fonts(tide_link::Env& env);

// Adds the body, heading, small and monospace fonts to the atlas at kBodyFont to kMonospaceFont,
// merges each of `cjk_fonts` into the first three for its script's characters, and builds the
// atlas. Monospace lines draw the characters its face lacks with the body font's glyphs. If the
// atlas cannot be built with the CJK fonts, it is built without them. Afterwards the atlas holds
// no reference to `cjk_fonts` and cannot be built again. Call once per ImGui context, before its
// first frame. Main thread.
void load_window_fonts(ImGuiIO& io, std::span<const CjkFont> cjk_fonts);

}  // namespace kestrune_client_gui
