// Reading the command line: help, version, prepare and the client options, and the number
// reader they share with the typed commands.

#include "kestrune_client/command_line.h"

#include <gtest/gtest.h>

#include "kestrune_client/unsigned_decimal.h"

namespace kestrune_client {
namespace {

using Arguments = std::vector<std::string>;

TEST(UnsignedDecimalTest, ReadsDigitsWithAnOptionalPlus) {
  struct Case {
    std::string text;
    tide_link::Result<std::uint64_t> expected;
  };
  // The largest accepted number is 18446744073709551615, the top of 64 bits; one more is too
  // large, not wrapped. A single plus and leading zeros pass, but blanks are not trimmed and only
  // ASCII digits count. A lone "+" is an invalid digit, while only the empty text gets the
  // empty-number error.
  const std::vector<Case> cases = {
      {"0", 0u},
      {"+42", 42u},
      {"007", 7u},
      {"18446744073709551615", 18446744073709551615u},
      {"", tide_link::Err(std::string(kEmptyNumberText))},
      {"+", tide_link::Err(std::string(kInvalidDigitText))},
      {"-1", tide_link::Err(std::string(kInvalidDigitText))},
      {"++1", tide_link::Err(std::string(kInvalidDigitText))},
      {" 1", tide_link::Err(std::string(kInvalidDigitText))},
      {"1x", tide_link::Err(std::string(kInvalidDigitText))},
      {"\xd9\xa3", tide_link::Err(std::string(kInvalidDigitText))},  // ARABIC-INDIC DIGIT THREE
      {"18446744073709551616", tide_link::Err(std::string(kNumberTooLargeText))},
      {"99999999999999999999999", tide_link::Err(std::string(kNumberTooLargeText))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    auto parsed = parse_unsigned_decimal(c.text);
    // Asserted, not merely expected: the branches below read the value or the error, and the one
    // that `parsed` has must also exist in the expected result.
    ASSERT_EQ(parsed.ok(), c.expected.ok());
    if (parsed.ok()) {
      EXPECT_EQ(*parsed, *c.expected);
    } else {
      EXPECT_EQ(parsed.error(), c.expected.error());
    }
  }
}

TEST(CommandLineTest, HelpAndVersion) {
  struct Case {
    Arguments arguments;
    CommandLine expected;
  };
  // Help wins wherever it stands, even where --ticks would take its value, and also when there are
  // no arguments. --version counts only as the first argument and then ignores the rest; after a
  // profile it is an unknown option, as the client cases show.
  const std::vector<Case> cases = {
      {{}, HelpRequest{}},
      {{"-h"}, HelpRequest{}},
      {{"prepare", "a.apzol2", "-h"}, HelpRequest{}},
      {{"--version", "--help"}, HelpRequest{}},
      {{"profile.json", "--ticks", "--help"}, HelpRequest{}},
      {{"--version"}, VersionRequest{}},
      {{"--version", "whatever", "--ticks"}, VersionRequest{}},
  };
  for (const Case& c : cases) {
    auto parsed = parse_command_line(c.arguments);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, c.expected);
  }
  EXPECT_EQ(version_line(), "zolvin2_vantle 0.1.0 zolvin2-v0.9.1-vantle-pilot1\n");
}

TEST(CommandLineTest, Prepare) {
  // The fields are patch, endpoint, run directory and save token, in that order.
  const PrepareRequest request{"p.apzol2", "ws://host:1", "run", "save-7"};
  struct Case {
    Arguments arguments;
    tide_link::Result<CommandLine> expected;
  };
  const std::string wrong_count = "prepare requires patch, --endpoint, --run-dir and --save";
  // A full request has eight arguments: the word, the patch and three pairs. One argument, or nine
  // with a dangling --endpoint, gives the count error. With exactly eight, repeating an option
  // necessarily leaves another one out, which is how the "missing" texts are reached.
  // "--run-dir=r" is not split at the equals sign and so is an unknown option.
  const std::vector<Case> cases = {
      {{"prepare", "p.apzol2", "--endpoint", "ws://host:1", "--run-dir", "run", "--save", "save-7"},
       CommandLine{request}},
      {{"prepare", "p.apzol2", "--save", "save-7", "--run-dir", "run", "--endpoint", "ws://host:1"},
       CommandLine{request}},
      {{"prepare", "p.apzol2", "--endpoint", "ws://old", "--run-dir", "run", "--save", "save-7",
        "--endpoint"},
       tide_link::Err(wrong_count)},
      {{"prepare"}, tide_link::Err(wrong_count)},
      {{"prepare", "p.apzol2", "--endpoint", "e", "--endpoint", "f", "--save", "s"},
       tide_link::Err(std::string("missing run directory"))},
      {{"prepare", "p.apzol2", "--run-dir", "r", "--run-dir", "q", "--save", "s"},
       tide_link::Err(std::string("missing endpoint"))},
      {{"prepare", "p.apzol2", "--run-dir", "r", "--endpoint", "e", "--endpoint", "f"},
       tide_link::Err(std::string("missing save token"))},
      {{"prepare", "p.apzol2", "--run-dir", "r", "--endpoint", "e", "--safe", "s"},
       tide_link::Err(std::string("unknown prepare option"))},
      {{"prepare", "p.apzol2", "--run-dir=r", "e", "--endpoint", "e", "--save", "s"},
       tide_link::Err(std::string("unknown prepare option"))},
  };
  for (const Case& c : cases) {
    auto parsed = parse_command_line(c.arguments);
    ASSERT_EQ(parsed.ok(), c.expected.ok()) << c.arguments.size();
    if (parsed.ok()) {
      EXPECT_EQ(*parsed, *c.expected);
    } else {
      EXPECT_EQ(parsed.error(), c.expected.error());
    }
  }
  // The later of two equal options wins.
  auto twice = parse_command_line({"prepare", "p", "--save", "a", "--save", "b", "--run-dir", "r"});
  ASSERT_FALSE(twice.ok());
  // --save takes two of the three pairs and --run-dir the third, so the endpoint is what is left
  // over.
  EXPECT_EQ(twice.error(), "missing endpoint");
}

TEST(CommandLineTest, ClientOptions) {
  struct Case {
    Arguments arguments;
    tide_link::Result<ClientOptions> expected;
  };
  // --gui and --headless set the same flag, and the later one wins; --gui-worker-smoke is a flag
  // of its own and leaves it alone. A repeated --ticks also takes the last value, so "+3" then "0"
  // gives 0, which is not the same as no limit given. "prepared" is a profile path, because only
  // the exact word "prepare" selects the other mode.
  const std::vector<Case> cases = {
      {{"p.json"}, ClientOptions{"p.json", false, std::nullopt, false}},
      {{"p.json", "--headless", "--gui"}, ClientOptions{"p.json", false, std::nullopt, false}},
      {{"p.json", "--gui", "--headless"}, ClientOptions{"p.json", true, std::nullopt, false}},
      {{"p.json", "--headless", "--gui-worker-smoke"},
       ClientOptions{"p.json", true, std::nullopt, true}},
      {{"p.json", "--ticks", "+3", "--ticks", "0"}, ClientOptions{"p.json", false, 0u, false}},
      {{"prepared", "--ticks", "18446744073709551615"},
       ClientOptions{"prepared", false, 18446744073709551615u, false}},
      {{"p.json", "--ticks"}, tide_link::Err(std::string("missing tick count"))},
      {{"p.json", "--ticks", ""}, tide_link::Err(std::string(kEmptyNumberText))},
      {{"p.json", "--ticks", "-1"}, tide_link::Err(std::string(kInvalidDigitText))},
      {{"p.json", "--ticks", "18446744073709551616"},
       tide_link::Err(std::string(kNumberTooLargeText))},
      {{"p.json", "--version"}, tide_link::Err(std::string("unknown client option"))},
      {{"p.json", "--headless=1"}, tide_link::Err(std::string("unknown client option"))},
      {{"p.json", "--ticks", "2", "extra"}, tide_link::Err(std::string("unknown client option"))},
  };
  for (const Case& c : cases) {
    auto parsed = parse_command_line(c.arguments);
    // The error is read only on failure, since a successful result has none to print.
    ASSERT_EQ(parsed.ok(), c.expected.ok()) << (parsed.ok() ? "" : parsed.error());
    if (parsed.ok()) {
      // std::get throws if the parser returned a help, version or prepare request; GoogleTest
      // reports that as a failure of this test.
      EXPECT_EQ(std::get<ClientOptions>(*parsed), *c.expected);
    } else {
      EXPECT_EQ(parsed.error(), c.expected.error());
    }
  }
}

}  // namespace
}  // namespace kestrune_client
