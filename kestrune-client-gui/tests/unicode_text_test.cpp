/*
 * Checks trimming and splitting of UTF-8 text at Unicode white space. Both functions must decode
 * whole characters, since a no-break space takes two bytes and an ideographic space three, and
 * bytes that are not valid UTF-8 must come through unchanged.
 */
#include "kestrune_client_gui/unicode_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune_client_gui {
namespace {

TEST(UnicodeText, TrimsEveryKindOfWhiteSpaceButNothingElse) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {" \t\r\n", ""},
      {"  ws://host:1  ", "ws://host:1"},
      {"\u00a0\u3000Ann\u2003", "Ann"},    // no-break, ideographic, em space
      {"a b", "a b"},                      // inner blanks stay
      {"\u200bx\u200b", "\u200bx\u200b"},  // zero-width space is not white space
      {"\xff x \xfe", "\xff x \xfe"},      // invalid bytes are characters
      {"\u00e9 ", "\u00e9"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_unicode_whitespace(c.text), c.trimmed) << c.text;
}

TEST(UnicodeText, SplitsAtRunsOfWhiteSpaceSkippingEmptyPieces) {
  // The ideographic space and the blank after it form one run, so no empty word appears between
  // "retry" and "7".
  auto words = split_unicode_whitespace("  retry\u3000 7\t\tCONFIRM ");
  EXPECT_EQ(words, (std::vector<std::string_view>{"retry", "7", "CONFIRM"}));
  EXPECT_TRUE(split_unicode_whitespace(" \u00a0 ").empty());
}

}  // namespace
}  // namespace kestrune_client_gui
