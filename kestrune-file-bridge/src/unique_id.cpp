/*
 * Makes ids of the form process id, time, counter, joined by dashes. new_unique_id gathers the
 * parts and format_unique_id turns them into text; the counter is shared by the whole process and
 * keeps ids apart when the clock gives the same time twice.
 */
#include "kestrune_file_bridge/unique_id.h"

#include <atomic>
#include <chrono>
#include <string>

namespace kestrune_file_bridge {
namespace {
std::atomic<std::uint64_t> unique_counter{0};
}  // namespace

std::string format_unique_id(std::uint32_t process_id, EpochNanos since_epoch,
                             std::uint64_t counter) {
  std::string text = std::to_string(process_id) + "-";
  if (since_epoch.seconds == 0) {
    text += std::to_string(since_epoch.nanos);
  } else {
    const std::string nanos = std::to_string(since_epoch.nanos);
    text += std::to_string(since_epoch.seconds);
    // Padding to nine digits makes seconds and nanos read as one nanosecond count: 12 and 345 give
    // 12000000345. nanos must stay below 1000000000, or this unsigned subtraction wraps.
    text.append(9 - nanos.size(), '0');
    text += nanos;
  }
  text += "-";
  text += std::to_string(counter);
  return text;
}

std::uint64_t next_unique_counter() {
  // Relaxed order is enough, since only the counter's own value matters and no other data is
  // published through it.
  return unique_counter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace kestrune_file_bridge

namespace kestrune_file_bridge {

std::string new_unique_id(tide_link::Env& env) {
  const auto since_epoch = env.wall_now().time_since_epoch();
  EpochNanos parts;
  // A clock at or before the epoch keeps the default parts, as a negative count must not be cast
  // to unsigned.
  if (since_epoch.count() > 0) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
    parts.seconds = static_cast<std::uint64_t>(seconds.count());
    parts.nanos = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds).count());
  }
  return format_unique_id(env.process_id(), parts, next_unique_counter());
}

}  // namespace kestrune_file_bridge
