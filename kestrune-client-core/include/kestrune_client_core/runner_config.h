#pragma once
// The settings of one session runner. The executable builds them; the worker's connect command
// replaces endpoint, slot name and password before it reconnects.

#include <chrono>
#include <optional>
#include <string>

#include "tide_link/client/connect_options.h"

namespace kestrune_client_core {

// A point of the monotonic clock that the runner's owner reads; the runner never reads a clock.
using Instant = std::chrono::steady_clock::time_point;

struct RunnerConfig {
  std::string endpoint;  // given to the session client unchanged
  std::string slot_name;
  std::string game;  // the game name sent in Connect
  std::optional<std::string> password;
  bool own_world_items = true;
  std::chrono::nanoseconds reconnect_delay = std::chrono::seconds(2);
  std::chrono::nanoseconds progress_interval = std::chrono::milliseconds(100);
};

// The password as configured, the default cache, no tags, no TLS settings, and items handling
// with own-world items as configured and the starting inventory.
tide_link::ConnectOptions build_connect_options(const RunnerConfig& config);

}  // namespace kestrune_client_core
