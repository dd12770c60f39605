#include "open_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune_client_gui {
namespace {

// The report address comes from the worker's snapshot; only web addresses reach the browser
// launcher, so a file path, another scheme or an option-like text is never opened.
TEST(OpenUrl, OnlyWebAddressesAreOpened) {
  struct Case {
    std::string url;
    bool openable;
  };
  const std::vector<Case> cases = {
      {"https://example.invalid/report?state=1", true},
      {"http://localhost:8080/", true},
      {"file:///etc/passwd", false},
      {"--help", false},
      {"-https://example.invalid", false},
      {"javascript:alert(1)", false},
      {" https://example.invalid", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_openable_web_address(c.url), c.openable) << c.url;
  EXPECT_FALSE(open_url("file:///etc/passwd"));
}

}  // namespace
}  // namespace kestrune_client_gui
