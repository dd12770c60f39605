// A handle whose host-name lookup never answers: ending, dropping or replacing it returns at
// once, and the lookup that finally finishes after the handle has gone touches nothing of it
// (the sanitizer build checks).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "client_polling.h"
#include "fault_env/temp_dir.h"
#include "tide_link/client/archipelago_client.h"

namespace tide_link {
namespace {

using namespace std::chrono_literals;

// A lookup that blocks its thread until released, as getaddrinfo does while the name server
// does not answer.
class StuckLookup {
 public:
  BlockingLookup lookup() {
    return [state = state_](const std::string&, std::uint16_t) -> Result<Addresses, IoError> {
      std::unique_lock lock(state->mutex);
      ++state->started;
      state->changed.notify_all();
      state->changed.wait(lock, [&] { return state->released; });
      return Err(IoError{IoError::Kind::Other, "the name server never answered"});
    };
  }

  bool wait_started(std::size_t count) {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, 10s, [&] { return state_->started >= count; });
  }

  void release() {
    {
      std::lock_guard lock(state_->mutex);
      state_->released = true;
    }
    state_->changed.notify_all();
  }

  // True once every job that ran the lookup has finished and let go of it.
  bool wait_let_go() {
    std::weak_ptr<State> watched = state_;
    state_.reset();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!watched.expired()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t started = 0;
    bool released = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST(ClientLookup, EndingDroppingOrReplacingAHandleDoesNotWaitForAPendingLookup) {
  test_support::TempDir cache;
  StuckLookup stuck;
  const auto connecting = [&] {
    ConnectOptions options;
    options.cache_dir = cache.path();
    options.resolver = pooled_resolver(stuck.lookup());
    return std::make_unique<ArchipelagoClient>(
        connect_client("ws://archipelago.test", "Player1", "Zolvin 2", options));
  };
  const auto returns_at_once = [](const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::steady_clock::now() - start < 2s;
  };

  auto ended = connecting();
  auto dropped = connecting();
  auto replaced = connecting();
  std::size_t started = 0;
  for (auto* client : {ended.get(), dropped.get(), replaced.get()}) {
    EXPECT_TRUE(client->poll_events().empty());
    ASSERT_TRUE(stuck.wait_started(++started));
    EXPECT_TRUE(client->poll_events().empty());
    EXPECT_TRUE(client->connecting());
  }

  EXPECT_TRUE(returns_at_once([&] { ended->end(); }));
  EXPECT_TRUE(std::holds_alternative<ClientError::Ended>(ended->error()->value));
  EXPECT_TRUE(returns_at_once([&] { dropped.reset(); }));
  EXPECT_TRUE(returns_at_once([&] {
    *replaced = connect_client("ws://archipelago.test", "Player1", "Zolvin 2", ConnectOptions{});
  }));
  EXPECT_TRUE(replaced->connecting());
  replaced.reset();
  ended.reset();

  // The lookups finish with nobody left to take their answers.
  stuck.release();
  EXPECT_TRUE(stuck.wait_let_go());
}

}  // namespace
}  // namespace tide_link
