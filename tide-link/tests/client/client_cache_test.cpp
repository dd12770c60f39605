// The handshake with the data-package cache: what a cached file saves, what makes the client ask
// again, and a handle dropped while the cache is being written.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "../log_capture.h"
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

// The literal is repeated in room_package() and connect(), so the three have to change together.
// Otherwise the tests would plant or look for a file under one game while the client joins with
// another.
const InternedString kGame = intern("Zolvin 2");

std::string package_text(GameData data) {
  std::string text;
  write_game_data(data, text);
  return text;
}

// The room's script is the reference throughout: its checksum names the cached file, and its data
// package is what a good cache must hold. gtest builds the fixture anew for each test, so the
// temporary cache directory and the server are not shared between tests.
class ClientCacheTest : public ::testing::Test {
 protected:
  ClientCacheTest() : script_(archipelago_scripted_room::one_player_room()) {}

  const GameData& room_package() const { return script_.data_packages.at("Zolvin 2"); }
  // The checksum in the path is the room's, even when a test plants contents that carry a
  // different one.
  std::filesystem::path cached_file() const {
    return cached_data_package_path(cache_.path(), kGame, room_package().checksum);
  }

  // Only cache_dir is overwritten; other options a test has set, such as cache_env, pass through.
  ArchipelagoClient connect(ConnectOptions options = {}) {
    options.cache_dir = cache_.path();
    return connect_client(server_.url("ws"), "Player1", "Zolvin 2", std::move(options));
  }

  archipelago_scripted_room::RoomScript script_;
  test_support::TempDir cache_;
  TestServer server_;
};

TEST_F(ClientCacheTest, ACachedFileIsUsedOnlyWhenItIsTheRoomsWholePackage) {
  struct Case {
    const char* name;
    // Puts something at the cached file's place.
    std::function<void(const std::filesystem::path&, const GameData&)> plant;
    bool requested;
    const char* logged;  // a part of the cache's error record, or "" for none
  };
  // An ofstream does not create missing directories, so the parents come first. The stream is a
  // temporary, closed at the end of its statement, so the text is on disk before the client looks
  // for it.
  const auto write = [](const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  };
  const std::vector<Case> cases = {
      {"the room's package",
       [&](const auto& path, const GameData& data) { write(path, package_text(data)); }, false, ""},
      {"another checksum inside",
       [&](const auto& path, GameData data) {
         // Only the contents change: the file still sits under the room's checksum. The parameter
         // is a copy, which leaves the fixture's package as it was.
         data.checksum = "zolvin-0";
         write(path, package_text(data));
       },
       true, ""},
      {"trailing garbage",
       [&](const auto& path, const GameData& data) { write(path, package_text(data) + " }"); },
       true, "Failed to deserialize cached data package for Zolvin 2: "},
      {"unreadable",
       [](const auto& path, const GameData&) { std::filesystem::create_directories(path); }, true,
       "Missing or unreadable cache for Zolvin 2: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's plant and whatever the client stored. The unreadable case needs
    // this most: create_directories could not put a directory where a file still stood.
    std::filesystem::remove_all(cache_.path() / "datapackage");
    c.plant(cached_file(), room_package());
    ScriptedRoom room(server_, script_);
    testing::LogCapture log(LogLevel::Error);
    ArchipelagoClient client = connect();
    std::vector<ClientEvent> events;
    ASSERT_TRUE(poll_until(client, events, [&] { return !client.connecting(); }));
    EXPECT_TRUE(client.connected()) << test::error_text(client);

    // The lists are compared whole, so order and repeats count: a needed package is requested
    // once, before Connect.
    const std::vector<std::string> expected =
        c.requested ? std::vector<std::string>{"GetDataPackage", "Connect"}
                    : std::vector<std::string>{"Connect"};
    EXPECT_EQ(room.received_commands(), expected);
    const auto* record = log.find_containing("cache");
    if (*c.logged == '\0') {
      // The message is streamed only when the expectation fails, which means record is not null,
      // so the dereference is never reached with a null pointer.
      EXPECT_EQ(record, nullptr) << record->message;
    } else {
      ASSERT_NE(record, nullptr);
      // Searching backwards from position 0 can match only at the start, so this is a prefix check
      // that leaves the detail after the colon open.
      EXPECT_EQ(record->message.rfind(c.logged, 0), 0u) << record->message;
      EXPECT_EQ(record->target, "tide_link::cache");
    }
  }
}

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
    // Other calls pass straight through, so the write gets as far as its rename before it stops.
    if (call != test_support::EnvCall::kRename) return;
    std::unique_lock lock(held->mutex);
    held->entered = true;
    held->thread = std::this_thread::get_id();
    held->changed.notify_all();
    // Waiting gives up the mutex, which lets the test read entered. The limit frees this thread
    // even if a failed assertion leaves the test before the release, and at 30 s it outlasts the
    // 20 s default of poll_until.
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
    // Changing the flag under the mutex means the hook cannot miss it between checking its
    // predicate and going to sleep.
    std::lock_guard lock(held->mutex);
    held->released = true;
  }
  held->changed.notify_all();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // With the handle gone there is nothing to poll, so the file's appearance is the sign to wait
  // for. Running out of time is not reported here; the load that follows then finds no package.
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
