#pragma once
// Diagnostic records of the session client: a level, a target naming the part of the library
// that speaks ("tide_link::client", "tide_link::cache", "tide_link::connection::socket",
// "tide_link::data::game") and a message. No sink is installed by default, so records cost one
// atomic load and are never formatted unless someone listens.
//
// Any thread may log and may install or remove the sink. The sink is called on the logging
// thread, one record at a time; it must not log itself.

#include <fmt/format.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace tide_link {

// Ordered from most to least severe: a sink with threshold Info receives Error, Warn and Info.
enum class LogLevel { Error, Warn, Info, Debug, Trace };

std::string_view to_string(LogLevel level);

struct LogRecord {
  LogLevel level;
  std::string_view target;
  std::string message;
};

using LogSink = std::function<void(const LogRecord&)>;

// Installs `sink` for every record up to `threshold`; an empty sink removes the current one.
// Returns nothing; the previous sink is dropped.
void set_log_sink(LogSink sink, LogLevel threshold = LogLevel::Trace);

namespace log_detail {
// Most verbose level with a sink, or -1 when none is installed.
extern std::atomic<int> threshold;
void deliver(LogLevel level, std::string_view target, std::string message);
}  // namespace log_detail

// True when a record of `level` would reach a sink.
inline bool log_enabled(LogLevel level) {
  return static_cast<int>(level) <= log_detail::threshold.load(std::memory_order_relaxed);
}

// Formats and delivers one record, but only when a sink wants its level: the arguments are
// formatted after that check.
template <class... Args>
void log(LogLevel level, std::string_view target, fmt::format_string<Args...> format,
         Args&&... args) {
  if (!log_enabled(level)) return;
  log_detail::deliver(level, target, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace tide_link
