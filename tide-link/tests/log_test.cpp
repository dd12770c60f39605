/*
 * Checks that a log message is formatted only when a sink will take it. An `Expensive` argument
 * counts its own formatting, which shows whether any text was built. `LogCapture` holds the sink
 * for one scope, and the calls outside that scope need no sink to be installed.
 */
#include "tide_link/log.h"

#include <gtest/gtest.h>

#include "log_capture.h"

namespace tide_link {
namespace {

// Counts how often it is formatted.
struct Expensive {
  // A pointer, because `format` receives a const object and must still raise the test's counter.
  int* formatted;
};

}  // namespace
}  // namespace tide_link

// The specialisation must stand outside `tide_link` and before the first `log` call that uses it.
// The string view base supplies the parsing of `{}`.
template <>
struct fmt::formatter<tide_link::Expensive> : fmt::formatter<std::string_view> {
  auto format(const tide_link::Expensive& e, format_context& context) const {
    ++*e.formatted;
    return fmt::formatter<std::string_view>::format("expensive", context);
  }
};

namespace tide_link {
namespace {

TEST(Log, NothingIsFormattedWithoutASink) {
  int formatted = 0;
  log(LogLevel::Error, "tide_link::client", "{}", Expensive{&formatted});
  EXPECT_EQ(formatted, 0);
  EXPECT_FALSE(log_enabled(LogLevel::Error));
}

TEST(Log, SinkReceivesRecordsUpToItsThresholdOnly) {
  int formatted = 0;
  {
    testing::LogCapture capture(LogLevel::Info);
    log(LogLevel::Debug, "tide_link::cache", "{}", Expensive{&formatted});
    log(LogLevel::Info, "tide_link::cache", "stored {} of {}", 2, Expensive{&formatted});
    log(LogLevel::Warn, "tide_link::data::game", "missing");
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, LogLevel::Info);
    EXPECT_EQ(records[0].target, "tide_link::cache");
    EXPECT_EQ(records[0].message, "stored 2 of expensive");
    EXPECT_EQ(records[1].level, LogLevel::Warn);
    EXPECT_EQ(formatted, 1);  // the Debug record was never formatted
  }
  // The capture removed its sink.
  log(LogLevel::Error, "tide_link::client", "{}", Expensive{&formatted});
  // The count still being 1 shows that removing the sink also stops formatting.
  EXPECT_EQ(formatted, 1);
}

}  // namespace
}  // namespace tide_link
