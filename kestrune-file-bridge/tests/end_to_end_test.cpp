// The client and the simulated game in separate processes, talking through real files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bridge_fixture.h"

namespace kestrune_file_bridge::testing {
namespace {

using namespace std::chrono_literals;

// Polls `condition` until it holds or `limit` has passed; returns whether it held.
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return condition();
}

// A child process, killed when the object goes if it still runs.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ~ChildProcess() { kill_now(); }
  void kill_now() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

pid_t start_fake_game(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    std::string program = KESTRUNE_FAKE_GAME_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (auto& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Pairs `client` and waits until the game answers the pairing with a rising heartbeat.
bool pair_and_wait_fresh(BridgeClient& client) {
  if (!client.pair_session({"Zolvin 2", "seed-48213", 0, 3}, valid_slot_data())) return false;
  return wait_for([&] { return client.poll_snapshot().ok(); });
}

TEST(EndToEnd, ClientKilledAfterTheGameAppliedFindsTheReceiptAfterRestart) {
  test_support::TempDir dir;
  Profile profile = test_profile(dir.path());
  profile.ack_timeout_ms = 30000;  // the first client is still waiting when it is killed
  const auto saves = dir / "saves";
  ChildProcess game(start_fake_game({"--bridge", profile.bridge_dir.string(), "--saves",
                                     saves.string(), "--tick-ms", "5", "--no-ack"}));
  ASSERT_GT(game.pid(), 0);

  // The first client, in a process of its own, pairs and starts a delivery.
  ChildProcess first_client([&] {
    const pid_t pid = fork();
    if (pid == 0) {
      auto opened = BridgeClient::open(tide_link::posix_env(), profile);
      if (!opened || !pair_and_wait_fresh(*opened)) _exit(2);
      opened->deliver_effect(test_identity(), test_effect());
      _exit(0);
    }
    return pid;
  }());
  ASSERT_GT(first_client.pid(), 0);
  const auto applied = [&] {
    return test_support::SimulatedGame::applied_count(saves, "save-alpha", test_effect().id);
  };
  ASSERT_TRUE(wait_for([&] { return applied() == 1; }));
  first_client.kill_now();

  // The restarted client: its lock is free, it pairs anew and waits for a fresh heartbeat.
  auto opened = BridgeClient::open(tide_link::posix_env(), profile);
  ASSERT_TRUE(opened) << opened.error();
  ASSERT_TRUE(opened->pair_session({"Zolvin 2", "seed-48213", 0, 3}, valid_slot_data()));
  tide_link::Result<bool> held = tide_link::Err(std::string("not asked yet"));
  ASSERT_TRUE(wait_for([&] {
    held = opened->is_effect_applied(test_effect());
    return held.ok();
  })) << held.error();
  EXPECT_TRUE(*held);  // the receipt: the runner records Completed and delivers nothing
  EXPECT_EQ(applied(), 1u);
}

TEST(EndToEnd, DeliveriesThroughRealFilesAndAGameRestart) {
  test_support::TempDir dir;
  Profile profile = test_profile(dir.path());
  const auto saves = dir / "saves";
  auto game = std::make_unique<ChildProcess>(start_fake_game(
      {"--bridge", profile.bridge_dir.string(), "--saves", saves.string(), "--tick-ms", "2"}));
  auto opened = BridgeClient::open(tide_link::posix_env(), profile);
  ASSERT_TRUE(opened) << opened.error();
  ASSERT_TRUE(pair_and_wait_fresh(*opened));
  EXPECT_EQ(opened->deliver_effect(test_identity(), test_effect("a")),
            kestrune_client_core::EffectOutcome::applied());

  // The game restarts: a new boot, the same save. Until the new run has published and beaten,
  // the old run's last snapshot still counts, so wait for the new boot.
  const std::string old_boot = (*opened->poll_snapshot())->boot;
  game.reset();
  game = std::make_unique<ChildProcess>(start_fake_game(
      {"--bridge", profile.bridge_dir.string(), "--saves", saves.string(), "--tick-ms", "2"}));
  ASSERT_TRUE(wait_for([&] {
    auto polled = opened->poll_snapshot();
    return polled.ok() && (*polled)->boot != old_boot;
  }));
  EXPECT_EQ(opened->deliver_effect(test_identity(), test_effect("a")),
            kestrune_client_core::EffectOutcome::already_satisfied());
  EXPECT_EQ(opened->deliver_effect(test_identity(), test_effect("b")),
            kestrune_client_core::EffectOutcome::applied());
  EXPECT_EQ(test_support::SimulatedGame::applied_count(saves, "save-alpha", "a"), 1u);
  EXPECT_EQ(test_support::SimulatedGame::applied_count(saves, "save-alpha", "b"), 1u);
}

}  // namespace
}  // namespace kestrune_file_bridge::testing
