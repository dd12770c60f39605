#pragma once
// Fonts installed on the system, found through fontconfig. Main thread.

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

struct _FcConfig;

namespace kestrune_client_gui {

// One face of a font file; `index` picks it in a collection (.ttc).
struct FontFace {
  std::filesystem::path file;
  int index = 0;

  bool operator==(const FontFace&) const = default;
};

class SystemFonts {
 public:
  // Loads fontconfig's configuration and its list of fonts. Without them, nothing is found.
  SystemFonts();
  ~SystemFonts();
  SystemFonts(const SystemFonts&) = delete;
  SystemFonts& operator=(const SystemFonts&) = delete;

  // The scalable fonts holding every code point of `samples`, best first as fontconfig ranks
  // them for a sans-serif face in `language`, at most `limit` of them.
  std::vector<FontFace> find(const char* language, std::u32string_view samples,
                             std::size_t limit) const;

 private:
  _FcConfig* config_;
};

}  // namespace kestrune_client_gui
