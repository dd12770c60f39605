#pragma once
// A FaultEnv on a virtual clock that lets a simulated game take a turn whenever the code under
// test pauses (each poll of a delivery, each write retry) and watch every published document,
// so that the client and the game interleave deterministically on one thread.
//
// Threads: the test's one thread.

#include <functional>

#include "fault_env/fault_env.h"
#include "fault_env/forwarding_env.h"

namespace test_support {

// Holds the FaultEnv in a base of its own so that it is built before the forwarding base that
// refers to it.
struct TurnTakingFaults {
  FaultEnv faults;
};

class TurnTakingEnv final : public TurnTakingFaults, public ForwardingEnv {
 public:
  TurnTakingEnv() : ForwardingEnv(faults) { faults.set_sleep_mode(SleepMode::kVirtual); }

  // Runs after every pause.
  std::function<void()> on_sleep;
  // Runs after every rename (the moment a document is published), with its target.
  std::function<void(const std::filesystem::path&)> on_rename;

  tide_link::Status<tide_link::OsError> rename(const std::filesystem::path& from,
                                               const std::filesystem::path& to) override {
    auto renamed = faults.rename(from, to);
    if (on_rename) on_rename(to);
    return renamed;
  }
  void sleep_for(std::chrono::nanoseconds duration) override {
    faults.sleep_for(duration);
    if (on_sleep) on_sleep();
  }
};

}  // namespace test_support
