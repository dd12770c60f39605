/*
 * Keeps one log sink and one threshold for the whole process and passes records to that sink.
 * set_log_sink replaces both under a mutex that deliver also takes, so a record is not checked
 * against one setting and sent to the sink of another.
 */
#include "tide_link/log.h"

#include <memory>
#include <mutex>

namespace tide_link {
namespace log_detail {

// Holds -1 while no sink is installed; atomic so that it can be read without the mutex.
std::atomic<int> threshold{-1};

namespace {
// A function static is built on first use, so logging works even during static initialisation
// elsewhere.
std::mutex& sink_mutex() {
  static std::mutex mutex;
  return mutex;
}
LogSink& current_sink() {
  static LogSink sink;
  return sink;
}
}  // namespace

void deliver(LogLevel level, std::string_view target, std::string message) {
  std::lock_guard lock(sink_mutex());
  // The threshold may have dropped since the caller checked it.
  if (!current_sink() || static_cast<int>(level) > threshold.load(std::memory_order_relaxed)) {
    return;
  }
  // The sink runs with the mutex held: calls to it never overlap, and it must not call deliver or
  // set_log_sink itself, since std::mutex is not recursive.
  current_sink()(LogRecord{level, target, std::move(message)});
}

}  // namespace log_detail

std::string_view to_string(LogLevel level) {
  switch (level) {
    case LogLevel::Error:
      return "ERROR";
    case LogLevel::Warn:
      return "WARN";
    case LogLevel::Info:
      return "INFO";
    case LogLevel::Debug:
      return "DEBUG";
    case LogLevel::Trace:
      return "TRACE";
  }
  return "UNKNOWN";
}

void set_log_sink(LogSink sink, LogLevel threshold) {
  std::lock_guard lock(log_detail::sink_mutex());
  // Must be taken before the move below, after which the parameter no longer tells whether a sink
  // was given.
  const bool installed = static_cast<bool>(sink);
  log_detail::current_sink() = std::move(sink);
  log_detail::threshold.store(installed ? static_cast<int>(threshold) : -1,
                              std::memory_order_relaxed);
}

}  // namespace tide_link
