// Host-name lookups that never answer, as getaddrinfo's while the name server drops packets:
// ending, dropping or replacing a handle returns at once; lookups stuck after their handles have
// gone hold up no later connection, up to a cap past which a new lookup fails at once; an IP
// literal needs no lookup at all; a lookup that finally finishes after its handle has gone
// touches nothing of it (the sanitizer build checks). Each test releases its stuck lookups and
// waits until every lookup thread has let go of them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "client_polling.h"
#include "clocked_room.h"
#include "fault_env/temp_dir.h"
#include "tide_link/client/archipelago_client.h"
#include "tide_link/util/blocking_work.h"

namespace tide_link {
namespace {

using namespace std::chrono_literals;
using test::poll_until;

constexpr const char* kStuckHost = "stuck.test";
constexpr const char* kRoomHost = "room.test";

// A lookup that blocks its thread for kStuckHost until released, and answers every other name
// with the loopback address at once. Counts the lookups it was asked for.
class StuckLookup {
 public:
  BlockingLookup lookup() {
    return [state = state_](const std::string& host,
                            std::uint16_t port) -> Result<Addresses, IoError> {
      std::unique_lock lock(state->mutex);
      ++state->started;
      state->changed.notify_all();
      if (host != kStuckHost) {
        return Addresses{{boost::asio::ip::make_address("127.0.0.1"), port}};
      }
      state->changed.wait(lock, [&] { return state->released; });
      return Err(IoError{IoError::Kind::Other, "the name server never answered"});
    };
  }

  bool wait_started(std::size_t count) {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, 10s, [&] { return state_->started >= count; });
  }

  std::size_t started() {
    std::lock_guard lock(state_->mutex);
    return state_->started;
  }

  void release() {
    {
      std::lock_guard lock(state_->mutex);
      state_->released = true;
    }
    state_->changed.notify_all();
  }

  // True once every lookup thread that ran the lookup has finished and let go of it; the
  // handles and resolvers that held it must have gone.
  bool wait_let_go() {
    std::weak_ptr<State> watched = state_;
    state_.reset();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!watched.expired()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    // Whatever the threads did before letting go (counting themselves finished) is seen here.
    std::atomic_thread_fence(std::memory_order_acquire);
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
    options.resolver = threaded_resolver(stuck.lookup());
    return std::make_unique<ArchipelagoClient>(
        connect_client("ws://stuck.test", "Player1", "Zolvin 2", options));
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
    *replaced = connect_client("ws://stuck.test", "Player1", "Zolvin 2", ConnectOptions{});
  }));
  EXPECT_TRUE(replaced->connecting());
  replaced.reset();
  ended.reset();

  // The lookups finish with nobody left to take their answers.
  stuck.release();
  EXPECT_TRUE(stuck.wait_let_go());
}

// Handles on the fixture's clock, which never moves: a handle held up behind stuck lookups
// waits for ever instead of running into the handshake's limits, and the poll's deadline shows
// it.
class StuckLookupsTest : public test::ClockedRoom {
 protected:
  StuckLookupsTest() : ClockedRoom(archipelago_scripted_room::one_player_room()) {}
  ~StuckLookupsTest() override {
    stuck_.release();
    EXPECT_TRUE(stuck_.wait_let_go());
  }

  ArchipelagoClient connect_to(std::string_view host) {
    ConnectOptions options;
    options.cache_dir = cache_.path();
    options.resolver = threaded_resolver(stuck_.lookup());
    return connect_client(server_.url("ws", host), "Player1", "Zolvin 2", options,
                          [this] { return now_; });
  }

  // `count` handles to kStuckHost, each polled until its lookup runs, then ended or dropped in
  // turn.
  void leave_stuck_lookups(std::size_t count) {
    const std::size_t before = stuck_.started();
    for (std::size_t i = 0; i < count; ++i) {
      ArchipelagoClient client = connect_to(kStuckHost);
      EXPECT_TRUE(client.poll_events().empty());
      ASSERT_TRUE(stuck_.wait_started(before + i + 1));
      EXPECT_TRUE(client.connecting());
      if (i % 2 == 0) client.end();
    }
  }

  // Polls `client` until it leaves connecting; true when it is connected.
  static bool connects(ArchipelagoClient& client) {
    std::vector<ClientEvent> events;
    return poll_until(client, events, [&] { return !client.connecting(); }) && client.connected();
  }

  StuckLookup stuck_;
};

TEST_F(StuckLookupsTest, LookupsStuckAfterTheirHandlesHoldUpNoLaterConnection) {
  leave_stuck_lookups(12);

  ArchipelagoClient literal = connect_to("127.0.0.1");
  EXPECT_TRUE(connects(literal)) << test::error_text(literal);
  EXPECT_EQ(stuck_.started(), 12u);  // an IP literal is not looked up

  ArchipelagoClient named = connect_to(kRoomHost);
  EXPECT_TRUE(connects(named)) << test::error_text(named);
  EXPECT_EQ(stuck_.started(), 13u);
}

TEST_F(StuckLookupsTest, PastTheCapANewLookupFailsAtOnceUntilStuckOnesFinish) {
  leave_stuck_lookups(kMaxPendingLookups);

  // The refusal comes in the first poll; the lookup is never made.
  ArchipelagoClient refused = connect_to(kRoomHost);
  const std::vector<ClientEvent> events = refused.poll_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(test::is_elsewhere_error(events[0]));
  ASSERT_TRUE(refused.disconnected());
  ASSERT_TRUE(std::holds_alternative<ClientError::Io>(refused.error()->value));
  EXPECT_EQ(test::error_text(refused),
            "cannot look up room.test: 16 earlier host-name lookups are still pending");
  EXPECT_EQ(stuck_.started(), kMaxPendingLookups);

  // An IP literal needs no lookup thread.
  ArchipelagoClient literal = connect_to("127.0.0.1");
  EXPECT_TRUE(connects(literal)) << test::error_text(literal);

  // Once the stuck lookups have finished, names are looked up again.
  stuck_.release();
  ASSERT_TRUE(stuck_.wait_let_go());
  stuck_ = StuckLookup();
  ArchipelagoClient named = connect_to(kRoomHost);
  EXPECT_TRUE(connects(named)) << test::error_text(named);
}

// A lookup thread is never joined: the process exits at once with a lookup stuck in it.
TEST(ClientLookupDeathTest, TheProcessExitsWhileALookupIsStuck) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        StuckLookup stuck;
        ConnectOptions options;
        options.resolver = threaded_resolver(stuck.lookup());
        ArchipelagoClient client =
            connect_client("ws://stuck.test", "Player1", "Zolvin 2", options);
        (void)client.poll_events();
        if (!stuck.wait_started(1)) std::_Exit(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tide_link
