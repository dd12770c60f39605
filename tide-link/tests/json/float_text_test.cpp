/*
 * Checks the text float_text() gives for doubles: the shortest digits that read back as the same
 * value, plain or with an exponent depending on magnitude.
 */
#include "tide_link/json/float_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace tide_link {
namespace {

TEST(FloatText, ShortestDigitsInPlainOrScientificLayout) {
  // The layout changes at both ends of a range: 1e15 is still plain and 1e16 is not, 0.00001 is
  // still plain and 0.000001 becomes 1e-6.
  const std::vector<std::pair<double, std::string>> cases = {
      {5.0, "5.0"},
      {0.1, "0.1"},
      {123.456, "123.456"},
      {100.0, "100.0"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e300, "1.5e+300"},
      {123456789012345680.0, "1.2345678901234568e+17"},
      {0.00001, "0.00001"},
      {0.000012, "0.000012"},
      {0.000001, "1e-6"},
      {0.00000025, "2.5e-7"},
      {1e-7, "1e-7"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-5.0, "-5.0"},
      {-0.00001, "-0.00001"},
      {-1e16, "-1e+16"},
      {18446744073709551616.0, "1.8446744073709552e+19"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(float_text(value), text);
    // NaN never equals itself, so only finite values are read back. Since -0.0 == 0.0, the sign of
    // zero rests on the text comparison above.
    if (std::isfinite(value)) {
      EXPECT_EQ(std::strtod(text.c_str(), nullptr), value);
    }
  }
}

}  // namespace
}  // namespace tide_link
