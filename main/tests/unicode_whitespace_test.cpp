#include "kestrune_client/unicode_whitespace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune_client {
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

TEST(UnicodeText, SplitsAtRunsOfEveryKindOfWhiteSpace) {
  using Words = std::vector<std::string_view>;
  EXPECT_EQ(split_unicode_whitespace("  retry\u3000 7\t\tCONFIRM "),
            (Words{"retry", "7", "CONFIRM"}));
  EXPECT_EQ(split_unicode_whitespace(" \u00a0 "), Words{});
  EXPECT_EQ(split_unicode_whitespace(""), Words{});
  EXPECT_EQ(split_unicode_whitespace(" \t\n\v\f\r"), Words{});
  EXPECT_EQ(split_unicode_whitespace(" a\tb  c "), (Words{"a", "b", "c"}));
  EXPECT_EQ(split_unicode_whitespace("a\u00a0b\u2003c\u3000d\u0085e\u2029f"),
            (Words{"a", "b", "c", "d", "e", "f"}));
  // Not white space: the zero-width space, other letters, and bytes that are not UTF-8.
  EXPECT_EQ(split_unicode_whitespace("a\u200bb \u00e9 \xff\xfe"),
            (Words{"a\u200bb", "\u00e9", "\xff\xfe"}));
}

}  // namespace
}  // namespace kestrune_client
