// fake-game: the simulated game as a program of its own, for tests that need the game in another
// process. It ticks until it is killed, or until a crash switch fires (exit code 3).
//
//   fake-game --bridge DIR --saves DIR [--tick-ms N] [--boot TEXT] [--not-ready]
//             [--no-ack] [--ack-delay-ticks N] [--crash-after-apply] [--frozen-heartbeat]
//             [--no-repeatable-effects]
//
// --no-repeatable-effects: the game offers permanent effects only, as the served game's pilot
// does.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "simulated_game/simulated_game.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: fake-game --bridge DIR --saves DIR [--tick-ms N] [--boot TEXT] "
               "[--not-ready] [--no-ack] [--ack-delay-ticks N] [--crash-after-apply] "
               "[--frozen-heartbeat] [--no-repeatable-effects]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  test_support::SimulatedGameOptions options;
  int tick_ms = 5;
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
    } else {
      return usage();
    }
  }
  if (options.bridge_dir.empty() || options.save_dir.empty()) return usage();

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
