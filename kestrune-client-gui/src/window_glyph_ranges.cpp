#include "window_glyph_ranges.h"

#include <array>

#include "cjk_common_sets.h"

namespace kestrune_client_gui {
namespace {

constexpr ImWchar kDejaVuRanges[] = {
    0x0020, 0x036F,  // Latin, Latin-1, extended A and B, IPA, modifiers, combining marks
    0x0370, 0x03FF,  // Greek and Coptic
    0x0400, 0x052F,  // Cyrillic and its supplement
    0x1C80, 0x1C8F,  // Cyrillic extended C
    0x1E00, 0x1EFF,  // Latin extended additional
    0x1F00, 0x1FFF,  // Greek extended
    0x2000, 0x206F,  // general punctuation
    0x20A0, 0x20CF,  // currency symbols
    0x2100, 0x214F,  // letterlike symbols
    0x2190, 0x21FF,  // arrows
    0x2200, 0x22FF,  // mathematical operators
    0x25A0, 0x25FF,  // geometric shapes
    0x2600, 0x26FF,  // miscellaneous symbols
    0x2700, 0x27BF,  // dingbats
    0x2C60, 0x2C7F,  // Latin extended C
    0x2DE0, 0x2DFF,  // Cyrillic extended A
    0xA640, 0xA69F,  // Cyrillic extended B
    0xA720, 0xA7FF,  // Latin extended D
    0xAB30, 0xAB6F,  // Latin extended E
    0,
};

constexpr ImWchar kCjkPunctuation[] = {
    0x3000, 0x303F,  // CJK symbols and punctuation
    0xFF00, 0xFFEF,  // half-width and full-width forms
    0,
};

constexpr ImWchar kHangulJamo[] = {0x3131, 0x318E, 0};

constexpr std::array kScripts = {
    CjkScriptInfo{CjkScript::Japanese, "Japanese", "ja", U"\u3042\u30A2\u65E5\u672C\u8A9E"},
    CjkScriptInfo{CjkScript::SimplifiedChinese, "simplified Chinese", "zh-cn",
                  U"\u6C49\u8BED\u7B80\u4F53"},
    CjkScriptInfo{CjkScript::TraditionalChinese, "traditional Chinese", "zh-tw",
                  U"\u6F22\u8A9E\u7E41\u9AD4"},
    CjkScriptInfo{CjkScript::Korean, "Korean", "ko", U"\uD55C\uAD6D\uC5B4\u314B"},
};

// The toolkit's table starts with Latin-1, which DejaVu Sans draws, and ends with U+FFFD; only
// its CJK blocks are taken.
void add_cjk_blocks(ImFontGlyphRangesBuilder& builder, const ImWchar* ranges) {
  constexpr unsigned kFirstCjk = 0x2E80;
  for (; ranges[0] != 0; ranges += 2) {
    for (unsigned c = ranges[0]; c <= ranges[1]; ++c) {
      if (c >= kFirstCjk && c != IM_UNICODE_CODEPOINT_INVALID)
        builder.AddChar(static_cast<ImWchar>(c));
    }
  }
}

void add_set(ImFontGlyphRangesBuilder& builder, const CodePointBitmap& set) {
  for_each_code_point(set, [&](char32_t c) { builder.AddChar(static_cast<ImWchar>(c)); });
}

}  // namespace

std::span<const ImWchar> dejavu_ranges() { return kDejaVuRanges; }

std::span<const CjkScriptInfo> cjk_scripts() { return kScripts; }

std::vector<ImWchar> cjk_ranges(std::span<const CjkScript> scripts) {
  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(kCjkPunctuation);
  for (CjkScript script : scripts) {
    switch (script) {
      case CjkScript::Japanese:
        add_cjk_blocks(builder, ImFontAtlas().GetGlyphRangesJapanese());  // a static table
        break;
      case CjkScript::SimplifiedChinese:
        add_set(builder, kSimplifiedChineseCommon);
        break;
      case CjkScript::TraditionalChinese:
        add_set(builder, kTraditionalChineseCommon);
        break;
      case CjkScript::Korean:
        builder.AddRanges(kHangulJamo);
        add_set(builder, kHangulCommon);
        break;
    }
  }
  ImVector<ImWchar> ranges;
  builder.BuildRanges(&ranges);
  return std::vector<ImWchar>(ranges.begin(), ranges.end());
}

}  // namespace kestrune_client_gui
