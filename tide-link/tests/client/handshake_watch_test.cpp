// The handshake's two limits in time: the opening's from the start, the silence's from the
// opening's end and from every data byte after it.
#include "tide_link/client/handshake_watch.h"

#include <gtest/gtest.h>

namespace tide_link {
namespace {

using namespace std::chrono_literals;
using Verdict = HandshakeWatch::Verdict;

TEST(HandshakeWatch, TheSilenceLimitRunsFromTheOpeningsEndAndTheLastDataByte) {
  const auto start = std::chrono::steady_clock::time_point{} + 100s;
  HandshakeWatch watch;
  watch.start(start);
  EXPECT_EQ(watch.check(start + kOpeningLimit - 1s, false, 0), Verdict::Going);
  EXPECT_EQ(watch.check(start + kOpeningLimit - 1s, true, 7), Verdict::Going);
  const auto opened = start + kOpeningLimit - 1s;
  EXPECT_EQ(watch.check(opened + kHandshakeSilenceLimit - 1s, true, 7), Verdict::Going);
  EXPECT_EQ(watch.check(opened + kHandshakeSilenceLimit - 1s, true, 8), Verdict::Going);
  const auto heard = opened + kHandshakeSilenceLimit - 1s;
  EXPECT_EQ(watch.check(heard + kHandshakeSilenceLimit - 1s, true, 8), Verdict::Going);
  EXPECT_EQ(watch.check(heard + kHandshakeSilenceLimit, true, 8), Verdict::Stalled);
}

TEST(HandshakeWatch, AnOpeningThatRunsPastItsLimitFails) {
  const auto start = std::chrono::steady_clock::time_point{};
  HandshakeWatch watch;
  watch.start(start);
  EXPECT_EQ(watch.check(start + kOpeningLimit - 1s, false, 0), Verdict::Going);
  EXPECT_EQ(watch.check(start + kOpeningLimit, false, 0), Verdict::OpeningTooLong);
}

}  // namespace
}  // namespace tide_link
