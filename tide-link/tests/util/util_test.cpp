// Saturating sums, the signed clock offset and the one-shot reply slot.
#include <gtest/gtest.h>

#include <limits>

#include "tide_link/util/reply_slot.h"
#include "tide_link/util/saturating.h"
#include "tide_link/util/signed_duration.h"

namespace tide_link {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// The range is lopsided: the magnitude of kMin is one more than kMax, so kMin times -1 does not
// fit and the product clamps to kMax.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(Saturating, ClampsAtBothEnds) {
  struct Case {
    std::int64_t a, b, sum, product;
  };
  // The last two rows clamp only the product: kMax + kMin is exactly -1, and kMin / 2 + 3 fits,
  // while both products fall below kMin.
  const std::vector<Case> cases = {
      {2, 3, 5, 6},
      {kMax, 1, kMax, kMax},
      {kMin, -1, kMin, kMax},
      {kMax, kMin, -1, kMin},
      {kMin / 2, 3, kMin / 2 + 3, kMin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << ", " << c.b);
    EXPECT_EQ(saturating_add(c.a, c.b), c.sum);
    EXPECT_EQ(saturating_mul(c.a, c.b), c.product);
  }
  EXPECT_EQ(saturating_to_i64(std::numeric_limits<std::uint64_t>::max()), kMax);
  EXPECT_EQ(saturating_to_i64(7), 7);
}

TEST(SignedDuration, MovesTimePointsAndStaysInRange) {
  struct Case {
    const char* name;
    TimePoint time;
    SignedDuration offset;
    TimePoint expected;
  };
  // Offsets are sign, seconds and nanoseconds. 1 s and 500 ns are 10,000,000 + 5 ticks, so tick
  // 100 moves to 10,000,105. Results stay within 0 and kMax even when the seconds alone, times ten
  // million, would overflow 64 bits.
  const std::vector<Case> cases = {
      {"forward", TimePoint{100}, {false, 1, 500}, TimePoint{10'000'105}},
      {"back", TimePoint{10'000'105}, {true, 1, 500}, TimePoint{100}},
      {"below a tick is dropped", TimePoint{100}, {false, 0, 99}, TimePoint{100}},
      {"before the first tick", TimePoint{5}, {true, 1, 0}, TimePoint{0}},
      {"past the last tick", TimePoint{kMax - 5}, {false, 1, 0}, TimePoint{kMax}},
      {"huge offset forward", TimePoint{0}, {false, ~std::uint64_t{0}, 0}, TimePoint{kMax}},
      {"huge offset back", TimePoint{kMax}, {true, ~std::uint64_t{0}, 0}, TimePoint{0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(apply_signed_duration(c.time, c.offset), c.expected);
  }
}

TEST(SignedDuration, DifferenceRoundTrips) {
  const TimePoint local{kUnixEpochTicks + 25}, server{kUnixEpochTicks + 30'000'000};
  const SignedDuration offset = signed_difference(local, server);
  // local minus server is 25 - 30,000,000 = -29,999,975 ticks, that is minus 2 s and 999,997,500
  // ns. Applying the offset to the second argument gives back the first.
  EXPECT_EQ(offset, (SignedDuration{true, 2, 999'997'500}));
  EXPECT_EQ(apply_signed_duration(server, offset), local);
  EXPECT_EQ(apply_signed_duration(local, signed_difference(server, local)), server);
}

TEST(SignedDuration, ClockReadingsBecomeTimePoints) {
  using std::chrono::system_clock;
  EXPECT_EQ(time_point_from_system(system_clock::time_point{}), kUnixEpoch);
  // 1,234 ns is 12 whole ticks; the remaining 34 ns are dropped.
  EXPECT_EQ(time_point_from_system(system_clock::time_point{std::chrono::nanoseconds(1'234)}),
            TimePoint{kUnixEpochTicks + 12});
  EXPECT_EQ(time_point_from_system(system_clock::time_point{-std::chrono::seconds(1)}),
            TimePoint{kUnixEpochTicks - 10'000'000});
}

TEST(ReplySlot, DeliversOnceAndClosesWhenEitherSideGoes) {
  auto [sender, receiver] = make_reply_slot<int>();
  EXPECT_EQ(receiver.poll(), ReplyReceiver<int>::Poll::Empty);
  EXPECT_TRUE(sender.receiver_waiting());
  sender.complete(7);
  EXPECT_EQ(receiver.poll(), ReplyReceiver<int>::Poll::Ready);
  EXPECT_EQ(receiver.take(), 7);
  // Taking the value uses the slot up: it now reports Closed, not Empty, and a second take gives
  // nothing.
  EXPECT_EQ(receiver.poll(), ReplyReceiver<int>::Poll::Closed);
  EXPECT_EQ(receiver.take(), std::nullopt);

  // Declared outside the block so that the receiver outlives its sender, which is destroyed at the
  // closing brace without completing.
  std::optional<ReplyReceiver<int>> dropped_sender;
  {
    auto [gone, waiting] = make_reply_slot<int>();
    dropped_sender.emplace(std::move(waiting));
  }
  EXPECT_EQ(dropped_sender->poll(), ReplyReceiver<int>::Poll::Closed);

  auto [lonely, dropped] = make_reply_slot<int>();
  { auto discard = std::move(dropped); }
  EXPECT_FALSE(lonely.receiver_waiting());
  lonely.complete(1);  // dropped silently

  // A receiver replaced by another lets its sender know it is gone.
  auto [first_sender, first] = make_reply_slot<int>();
  auto [second_sender, second] = make_reply_slot<int>();
  // Move assignment lets go of first's old slot, which first_sender notices, and ties first to
  // second_sender, so the 3 arrives through first.
  first = std::move(second);
  EXPECT_FALSE(first_sender.receiver_waiting());
  second_sender.complete(3);
  EXPECT_EQ(first.take(), 3);
}

}  // namespace
}  // namespace tide_link
