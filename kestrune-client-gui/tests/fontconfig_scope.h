#pragma once
// A fontconfig configuration of a test's own: while the object lives, FONTCONFIG_FILE points at
// it, so that the window finds only the fonts in a temporary folder of its own, where the test
// can put altered fonts, and in the folders it names.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fault_env/scoped_environment_variable.h"
#include "fault_env/temp_dir.h"

namespace kestrune_client_gui {

inline const std::filesystem::path kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

class FontconfigScope {
 public:
  // With `system_rules`, the system's own rules apply too (among them which font it prefers for
  // which language), as on a desktop.
  explicit FontconfigScope(const std::vector<std::filesystem::path>& folders,
                           bool system_rules = false)
      : variable_("FONTCONFIG_FILE", write_config(folders, system_rules)) {}

  // The folder of the test's own fonts, searched before `folders` (where fontconfig ranks two
  // copies of one font alike, the one in the first folder comes first).
  std::filesystem::path fonts() const { return temp_ / "fonts"; }

 private:
  std::string write_config(const std::vector<std::filesystem::path>& folders, bool system_rules) {
    std::filesystem::create_directories(fonts());
    const std::filesystem::path config = temp_ / "fonts.conf";
    std::ofstream out(config);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        << "<fontconfig>\n";
    out << "  <dir>" << fonts().string() << "</dir>\n";
    for (const auto& folder : folders) out << "  <dir>" << folder.string() << "</dir>\n";
    if (system_rules) out << "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n";
    // Caches of the test's folders go to its own; the system's are read where they are.
    out << "  <cachedir>" << (temp_ / "cache").string() << "</cachedir>\n"
        << "  <cachedir>/var/cache/fontconfig</cachedir>\n</fontconfig>\n";
    return config.string();
  }

  test_support::TempDir temp_;
  test_support::ScopedEnvironmentVariable variable_;
};

}  // namespace kestrune_client_gui
