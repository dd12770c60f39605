#pragma once
// The wall clock the activity log stamps its entries with, injectable so that tests can set it.

#include <chrono>
#include <cstdint>
#include <functional>

namespace kestrune_client {

// Reads the current wall-clock time. Called on the thread that owns the activity log.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

// The system's wall clock, read through the project's operating-system seam.
WallClock system_wall_clock();

// Milliseconds since the Unix epoch, rounded down; 0 for a time before the epoch. (Every time
// the system clock can hold fits in 64 bits of milliseconds.)
std::uint64_t unix_time_ms(std::chrono::system_clock::time_point time);

// unix_time_ms of the clock's current reading.
std::uint64_t unix_time_ms(const WallClock& clock);

}  // namespace kestrune_client
