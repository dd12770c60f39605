// The handshake with the data-package cache: a handle dropped while the cache is being written.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "archipelago_scripted_room/scripted_room.h"
#include "archipelago_test_server/test_server.h"
#include "client_polling.h"
#include "fault_env/fault_env.h"
#include "fault_env/temp_dir.h"
#include "tide_link/cache/data_package_cache.h"
#include "tide_link/client/archipelago_client.h"
#include "tide_link/protocol/data_package.h"

namespace tide_link {
namespace {

using archipelago_scripted_room::ScriptedRoom;
using archipelago_test_server::TestServer;
using test::poll_until;

const InternedString kGame = intern("Zolvin 2");

class ClientCacheTest : public ::testing::Test {
 protected:
  ClientCacheTest() : script_(archipelago_scripted_room::one_player_room()) {}

  const GameData& room_package() const { return script_.data_packages.at("Zolvin 2"); }
  std::filesystem::path cached_file() const {
    return cached_data_package_path(cache_.path(), kGame, room_package().checksum);
  }

  ArchipelagoClient connect(ConnectOptions options = {}) {
    options.cache_dir = cache_.path();
    return connect_client(server_.url("ws"), "Player1", "Zolvin 2", std::move(options));
  }

  archipelago_scripted_room::RoomScript script_;
  test_support::TempDir cache_;
  TestServer server_;
};

// Holds the cache's rename until released, remembering the thread it came on. Shared with the
// Env's hook, which may run after the test has moved on.
struct HeldRename {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;
  std::thread::id thread;
};

TEST_F(ClientCacheTest, DroppingTheHandleDuringACacheWriteIsSafe) {
  auto held = std::make_shared<HeldRename>();
  auto env = std::make_shared<test_support::FaultEnv>();
  env->set_call_hook([held](test_support::EnvCall call, const std::string&) {
    if (call != test_support::EnvCall::kRename) return;
    std::unique_lock lock(held->mutex);
    held->entered = true;
    held->thread = std::this_thread::get_id();
    held->changed.notify_all();
    held->changed.wait_for(lock, std::chrono::seconds(30), [&] { return held->released; });
  });
  ScriptedRoom room(server_, script_);
  {
    ConnectOptions options;
    options.cache_env = env;
    ArchipelagoClient client = connect(options);
    std::vector<ClientEvent> events;
    ASSERT_TRUE(poll_until(client, events, [&] {
      std::lock_guard lock(held->mutex);
      return held->entered;
    }));
    // The write waits on another thread; the handle's polls go on returning.
    EXPECT_NE(held->thread, std::this_thread::get_id());
    EXPECT_TRUE(client.poll_events().empty());
    EXPECT_TRUE(client.connecting());
  }  // dropped with the write held

  {
    std::lock_guard lock(held->mutex);
    held->released = true;
  }
  held->changed.notify_all();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(cached_file()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  // The write finished whole: the package, and no scratch file beside it.
  const auto stored =
      load_cached_data_package(posix_env(), cache_.path(), kGame, room_package().checksum);
  ASSERT_TRUE(stored.has_value());
  // The same package, whatever order the names came in.
  const auto ids = [](const auto& names) {
    std::map<std::string, std::int64_t> sorted;
    for (const auto& [name, id] : names) sorted.emplace(name.str(), id);
    return sorted;
  };
  EXPECT_EQ(ids(stored->item_name_to_id), ids(room_package().item_name_to_id));
  EXPECT_EQ(ids(stored->location_name_to_id), ids(room_package().location_name_to_id));
  EXPECT_EQ(stored->checksum, room_package().checksum);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(cached_file().parent_path())) {
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace tide_link
