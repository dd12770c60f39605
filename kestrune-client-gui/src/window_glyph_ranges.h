#pragma once
// The code points the window's fonts are built for: the scripts and symbols that DejaVu Sans
// draws, and the common-use characters of the CJK scripts, which come from a font on the system.
// Any thread.

#include <imgui.h>

#include <span>
#include <string_view>
#include <vector>

#include "kestrune_client_gui/window_fonts.h"

namespace kestrune_client_gui {

// Latin with all its extensions, Greek, Cyrillic, general punctuation, currency and letterlike
// symbols, arrows, mathematical operators, geometric shapes, miscellaneous symbols and
// dingbats, as zero-terminated pairs of first and last code point. Code points the font lacks
// are left out when the atlas is built.
std::span<const ImWchar> dejavu_ranges();

struct CjkScriptInfo {
  CjkScript script;
  std::string_view name;        // for messages, e.g. "Korean"
  const char* language;         // the language tag a font for the script is asked for with
  std::u32string_view samples;  // a font is taken for the script only when it has all of these
};

// The four scripts, in the order their fonts are merged: for a code point that two of them
// share, the first font that has it draws it.
std::span<const CjkScriptInfo> cjk_scripts();

// The common-use characters of the scripts with their punctuation and full-width forms, as
// zero-terminated pairs:
// - Japanese: kana and the toolkit's 2,999 common kanji (Joyo and Jinmeiyo);
// - simplified Chinese: the 3,755 most frequent hanzi of GB 2312;
// - traditional Chinese: the 5,401 frequent-use hanzi of Big5;
// - Korean: the 2,350 Hangul syllables of KS X 1001 and the compatibility jamo.
// U+FFFD is never among them, so that a missing glyph is still drawn as "?".
std::vector<ImWchar> cjk_ranges(std::span<const CjkScript> scripts);

}  // namespace kestrune_client_gui
