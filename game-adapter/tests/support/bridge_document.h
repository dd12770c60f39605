#pragma once
// docs/bridge.md, the document a game side is written from, as the tests that hold it to the
// client read it. KESTRUNE_BRIDGE_DOCUMENT names the file.

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace game_adapter_test {

// The whole document; empty when it cannot be read.
inline const std::string& bridge_document() {
  static const std::string text = [] {
    std::ifstream in(KESTRUNE_BRIDGE_DOCUMENT, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    return whole.str();
  }();
  return text;
}

// `text` with every run of blanks, line breaks and indentation made one blank.
inline std::string collapse_white_space(std::string_view text) {
  std::string collapsed;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      blank = true;
      continue;
    }
    if (blank && !collapsed.empty()) collapsed.push_back(' ');
    blank = false;
    collapsed.push_back(c);
  }
  return collapsed;
}

// Whether the document says `words`, wherever its lines break them.
inline bool document_says(std::string_view words) {
  static const std::string prose = collapse_white_space(bridge_document());
  return prose.find(collapse_white_space(words)) != std::string::npos;
}

}  // namespace game_adapter_test
