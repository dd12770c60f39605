/*
 * Finds installed fonts that can draw a given set of characters, in fontconfig's order of
 * preference. The constructor loads one configuration that each search reads and the destructor
 * releases. A search builds a pattern from the language and samples, has fontconfig rank its fonts
 * against it, then filters that ranking with the two helper checks. If loading or a fontconfig
 * step before the ranking fails, the result is an empty list.
 */
#include "system_fonts.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string_view>

namespace kestrune_client_gui {
namespace {

template <typename T, void (*Destroy)(T*)>
struct Deleter {
  void operator()(T* value) const { Destroy(value); }
};
using PatternPtr = std::unique_ptr<FcPattern, Deleter<FcPattern, FcPatternDestroy>>;
using CharSetPtr = std::unique_ptr<FcCharSet, Deleter<FcCharSet, FcCharSetDestroy>>;
using LangSetPtr = std::unique_ptr<FcLangSet, Deleter<FcLangSet, FcLangSetDestroy>>;
using FontSetPtr = std::unique_ptr<FcFontSet, Deleter<FcFontSet, FcFontSetDestroy>>;

const FcChar8* fc_text(const char* text) { return reinterpret_cast<const FcChar8*>(text); }

// Formats the window's font builder reads; bitmap-only and Type 1 fonts are passed over.
bool is_scalable_face(FcPattern* font) {
  FcBool outline = FcFalse;
  if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || outline == FcFalse) {
    return false;
  }
  FcChar8* format = nullptr;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
  const std::string_view name(reinterpret_cast<const char*>(format));
  return name == "TrueType" || name == "CFF";
}

bool holds_all(FcPattern* font, const FcCharSet* wanted) {
  // Borrowed from `font`, so it must not be destroyed here. With no samples `wanted` is empty, a
  // subset of every set, and any font with a character set passes.
  FcCharSet* has = nullptr;
  return FcPatternGetCharSet(font, FC_CHARSET, 0, &has) == FcResultMatch &&
         FcCharSetIsSubset(wanted, has) == FcTrue;
}

}  // namespace

SystemFonts::SystemFonts() : config_(FcInitLoadConfigAndFonts()) {}

SystemFonts::~SystemFonts() {
  if (config_ != nullptr) FcConfigDestroy(config_);
}

std::vector<FontFace> SystemFonts::find(const char* language, std::u32string_view samples,
                                        std::size_t limit) const {
  std::vector<FontFace> faces;
  if (config_ == nullptr) return faces;
  CharSetPtr wanted(FcCharSetCreate());
  LangSetPtr languages(FcLangSetCreate());
  PatternPtr pattern(FcPatternCreate());
  if (!wanted || !languages || !pattern) return faces;
  for (char32_t c : samples) FcCharSetAddChar(wanted.get(), c);
  FcLangSetAdd(languages.get(), fc_text(language));
  FcPatternAddString(pattern.get(), FC_FAMILY, fc_text("sans-serif"));
  FcPatternAddLangSet(pattern.get(), FC_LANG, languages.get());
  FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
  FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
  // Both substitutions must come before the sort, which expects a completed pattern.
  if (FcConfigSubstitute(config_, pattern.get(), FcMatchPattern) == FcFalse) return faces;
  FcDefaultSubstitute(pattern.get());

  FcResult result = FcResultNoMatch;
  // FcFalse turns trimming off; trimming would drop fonts whose characters earlier ones already
  // cover, which are valid answers here.
  FontSetPtr ranked(FcFontSort(config_, pattern.get(), FcFalse, nullptr, &result));
  if (!ranked) return faces;
  // The pattern only expresses preferences, so ranked fonts may still lack samples. Skipped ones
  // don't count towards `limit`: with a limit of 2 and the first font rejected, the second and
  // third can both be returned.
  for (int i = 0; i < ranked->nfont && faces.size() < limit; ++i) {
    FcPattern* font = ranked->fonts[i];
    FcChar8* file = nullptr;
    if (!is_scalable_face(font) || !holds_all(font, wanted.get()) ||
        FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
      continue;
    }
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    // The path copies `file`, which belongs to the font's pattern.
    faces.push_back({reinterpret_cast<const char*>(file), index});
  }
  return faces;
}

}  // namespace kestrune_client_gui
