#pragma once
// Identifiers for pairing challenges and delivery attempts: the process id, the nanoseconds since
// the Unix epoch and a process-wide counter, in decimal, joined by hyphens, for example
// "4242-1766113200123456789-0".
// The counter makes two identifiers of the same nanosecond differ.

#include <cstdint>
#include <string>

#include "tide_link/env/env.h"

namespace kestrune_file_bridge {

// The time part: whole seconds since the Unix epoch and the nanoseconds of the current second
// (below 1,000,000,000). Written as the decimal of seconds * 1e9 + nanos without overflow.
struct EpochNanos {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;
};

// Joins the three parts; no leading zeros.
std::string format_unique_id(std::uint32_t process_id, EpochNanos since_epoch,
                             std::uint64_t counter);

// Takes the next value of the process-wide counter, starting at 0. Safe from any thread.
std::uint64_t next_unique_counter();

// A new identifier from the process id and the system clock of `env`. A clock before the epoch
// counts as the epoch itself. Safe from any thread.
std::string new_unique_id(tide_link::Env& env);

}  // namespace kestrune_file_bridge
