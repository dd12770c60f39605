/*
 * Checks that sanitize_file_name turns any text into a single usable path component, replacing or
 * prefixing what a file system may refuse, and that it limits the length in bytes.
 */
#include "tide_link/cache/file_name_sanitizer.h"

#include <gtest/gtest.h>

namespace tide_link {
namespace {

TEST(FileNameSanitizer, MakesEveryNameOneSafeComponent) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // The two bytes C2 85 encode one control character and give one underscore. Their literal is
  // split because the c of "control" would otherwise be read as another hex digit.
  const std::vector<Case> cases = {
      {"Zolvin 2", "Zolvin 2"},
      {"A Link: to the Past?", "A Link_ to the Past_"},
      {"<>:\"/\\|?*", "_________"},
      {"../../evil", ".._.._evil"},
      {"..", "__"},
      {".", "_"},
      {"", "_"},
      {"trailing. .", "trailing___"},
      {"tab\there\x7f", "tab_here_"},
      {"c1\xC2\x85"
       "control",
       "c1_control"},
      {"CON", "_CON"},
      {"con.json", "_con.json"},
      {"Lpt9", "_Lpt9"},
      {"COM0", "COM0"},
      {"CONSOLE", "CONSOLE"},
      {"Pokémon", "Pokémon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sanitize_file_name(c.name), c.expected);
  }
}

TEST(FileNameSanitizer, CutsLongNamesAtACharacterBoundary) {
  std::string long_name;
  for (int i = 0; i < 200; ++i) long_name += "é";  // two bytes each
  const std::string safe = sanitize_file_name("a" + long_name);
  EXPECT_EQ(safe.size(), 255u);
  // The input has 1 + 200 * 2 = 401 bytes; 1 + 127 * 2 = 255 fit.
  EXPECT_EQ(safe, "a" + long_name.substr(0, 254));

  // A cut that ends in a dot must not leave a trailing dot.
  const std::string dotted = sanitize_file_name(std::string(254, 'x') + ".json");
  EXPECT_EQ(dotted, std::string(254, 'x') + "_");
}

}  // namespace
}  // namespace tide_link
