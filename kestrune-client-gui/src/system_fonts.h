#pragma once
// Fonts installed on the system, found through fontconfig. Main thread.

#include <filesystem>
#include <optional>
#include <string_view>

struct _FcConfig;

namespace kestrune_client_gui {

// One face of a font file; `index` picks it in a collection (.ttc).
struct FontFace {
  std::filesystem::path file;
  int index = 0;
};

class SystemFonts {
 public:
  // Loads fontconfig's configuration and its list of fonts. Without them, nothing is found.
  SystemFonts();
  ~SystemFonts();
  SystemFonts(const SystemFonts&) = delete;
  SystemFonts& operator=(const SystemFonts&) = delete;

  // The scalable font that fontconfig ranks first for a sans-serif face in `language` among
  // those holding every code point of `samples`; none when no font holds them all.
  std::optional<FontFace> find(const char* language, std::u32string_view samples) const;

 private:
  _FcConfig* config_;
};

}  // namespace kestrune_client_gui
