// fake-game: the simulated game as a program of its own, for tests that need the game in another
// process. It ticks until it is killed, or until a crash switch fires (exit code 3).
//
//   fake-game --bridge DIR --saves DIR [--tick-ms N] [--boot TEXT] [--not-ready]
//             [--no-ack] [--ack-delay-ticks N] [--crash-after-apply] [--frozen-heartbeat]
//             [--no-repeatable-effects] [--check-locations ID,ID,...] [--check-every-ms N]
//             [--goal-after-checks] [--log-events]
//
// --no-repeatable-effects: the game offers permanent effects only, as the served game's pilot
// does.
// --check-locations: once paired, the player checks these locations one after another, one
// every --check-every-ms (default 500); --goal-after-checks: and reaches the goal one interval
// after the last.
// --log-events: one line on standard output for each thing the game does.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "simulated_game/simulated_game.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: fake-game --bridge DIR --saves DIR [--tick-ms N] [--boot TEXT] "
               "[--not-ready] [--no-ack] [--ack-delay-ticks N] [--crash-after-apply] "
               "[--frozen-heartbeat] [--no-repeatable-effects] [--check-locations ID,ID,...] "
               "[--check-every-ms N] [--goal-after-checks] [--log-events]\n");
  return 2;
}

// "12,40,77" as ids; nothing when an entry is not a decimal number.
std::optional<std::vector<std::int64_t>> parse_id_list(std::string_view text) {
  std::vector<std::int64_t> ids;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view entry = text.substr(0, comma);
    if (entry.empty() || entry.size() > 18) return std::nullopt;
    std::int64_t id = 0;
    for (char c : entry) {
      if (c < '0' || c > '9') return std::nullopt;
      id = id * 10 + (c - '0');
    }
    ids.push_back(id);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return ids;
}

}  // namespace

int main(int argc, char** argv) {
  test_support::SimulatedGameOptions options;
  int tick_ms = 5;
  int check_every_ms = 500;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--bridge" && has_value) {
      options.bridge_dir = argv[++i];
    } else if (arg == "--saves" && has_value) {
      options.save_dir = argv[++i];
    } else if (arg == "--tick-ms" && has_value) {
      tick_ms = std::atoi(argv[++i]);
    } else if (arg == "--boot" && has_value) {
      options.boot = argv[++i];
    } else if (arg == "--ack-delay-ticks" && has_value) {
      options.faults.ack_delay_ticks = static_cast<std::uint32_t>(std::atoi(argv[++i]));
    } else if (arg == "--not-ready") {
      options.ready = false;
    } else if (arg == "--no-ack") {
      options.faults.no_ack = true;
    } else if (arg == "--crash-after-apply") {
      options.faults.crash_after_apply = true;
    } else if (arg == "--frozen-heartbeat") {
      options.faults.frozen_heartbeat = true;
    } else if (arg == "--no-repeatable-effects") {
      options.capabilities.repeatable_effects = false;
    } else if (arg == "--check-locations" && has_value) {
      auto ids = parse_id_list(argv[++i]);
      if (!ids) return usage();
      options.locations_to_check = std::move(*ids);
    } else if (arg == "--check-every-ms" && has_value) {
      check_every_ms = std::atoi(argv[++i]);
    } else if (arg == "--goal-after-checks") {
      options.goal_after_checks = true;
    } else if (arg == "--log-events") {
      options.on_event = [](std::string_view line) {
        std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
        std::fflush(stdout);
      };
    } else {
      return usage();
    }
  }
  if (options.bridge_dir.empty() || options.save_dir.empty()) return usage();
  options.ticks_per_check =
      static_cast<std::uint32_t>(std::max(1, check_every_ms / std::max(1, tick_ms)));

  test_support::SimulatedGame game(tide_link::posix_env(), std::move(options));
  for (;;) {
    auto result = game.tick();
    if (!result) {
      std::fprintf(stderr, "fake-game: %s\n", result.error().c_str());
      return 1;
    }
    if (*result == test_support::TickResult::kCrashed) std::_Exit(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(tick_ms));
  }
}
