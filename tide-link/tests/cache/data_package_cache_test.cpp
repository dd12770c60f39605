// The data-package cache on a real temporary folder: layout, round trips, the failures that are
// logged and skipped, and how the temporary file is made.
#include "tide_link/cache/data_package_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <fstream>
#include <sstream>

#include "../log_capture.h"
#include "cache_test_env.h"
#include "fault_env/fault_env.h"
#include "fault_env/temp_dir.h"
#include "tide_link/cache/cache_root.h"
#include "tide_link/cache/write_file_atomic.h"
#include "tide_link/protocol/data_package.h"

namespace tide_link {
namespace {

namespace fs = std::filesystem;
using test_support::EnvCall;
using test_support::FaultEnv;
using test_support::TempDir;
using testing::LogCapture;

const InternedString kGame = intern("Zolvin 2");

// Item ids equal their number, so items = 3 gives "Item 0" to "Item 2" with ids 0 to 2. The count
// serves to make packages of different size under the same checksum.
GameData package(std::string checksum, int items = 1) {
  GameData data;
  for (int i = 0; i < items; ++i)
    data.item_name_to_id.emplace(intern("Item " + std::to_string(i)), i);
  data.location_name_to_id = {{intern("Cave"), 5}};
  data.checksum = std::move(checksum);
  return data;
}

// A file that cannot be opened reads as empty text, so a missing file shows up as a mismatch in
// the caller's comparison.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Checks level and target of each record on the way, so callers need to compare the texts alone.
std::vector<std::string> messages(const LogCapture& log) {
  std::vector<std::string> texts;
  for (const auto& record : log.records()) {
    EXPECT_EQ(record.level, LogLevel::Error);
    EXPECT_EQ(record.target, "tide_link::cache");
    texts.push_back(record.message);
  }
  return texts;
}

// root is only a path: the fixture does not create it, so a store has to make the folders itself.
// dir must stay declared before root, whose initialiser uses it.
class DataPackageCache : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path root = dir / "root";
  LogCapture log;
};

TEST_F(DataPackageCache, StoresAndLoadsBelowTheLocalAppDataRoot) {
  CacheRootSources sources;
  sources.local_app_data = dir.path().string();
  const auto default_root = default_cache_dir_from(sources);
  ASSERT_TRUE(default_root);
  store_data_package(posix_env(), *default_root, kGame, package("C"));

  const fs::path file = dir / "Archipelago" / "Cache" / "datapackage" / "Zolvin 2" / "C.json";
  // The file must hold exactly what write_game_data produces, with nothing added around it.
  std::string expected;
  write_game_data(package("C"), expected);
  EXPECT_EQ(read_text(file), expected);
  EXPECT_EQ(cached_data_package_path(*default_root, kGame, "C"), file);
  EXPECT_EQ(load_cached_data_package(posix_env(), *default_root, kGame, "C"), package("C"));
  EXPECT_TRUE(log.records().empty());
}

TEST_F(DataPackageCache, SanitisedNamesStayInsideTheirFolder) {
  // The checksum "../sum" is as hostile as the game names, since both become part of the path.
  for (const std::string name : {"A: B?", "CON", "..", ".", "", "../../escape", "x\\y/z"}) {
    SCOPED_TRACE(name);
    const InternedString game = intern(name);
    store_data_package(posix_env(), root, game, package("../sum"));
    const fs::path file = cached_data_package_path(root, game, "../sum");
    ASSERT_TRUE(fs::is_regular_file(file));
    // Canonical paths resolve any ".." left in the name. Going up two levels, past the game's
    // folder, must then land exactly on datapackage.
    EXPECT_EQ(fs::canonical(file).parent_path().parent_path(), fs::canonical(root / "datapackage"));
    EXPECT_EQ(load_cached_data_package(posix_env(), root, game, "../sum"), package("../sum"));
  }
  // Nothing was written anywhere else.
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    const auto relative = fs::relative(entry.path(), root / "datapackage");
    // A relative path that begins with ".." would lie outside datapackage.
    EXPECT_NE(*relative.begin(), "..") << entry.path();
  }
  EXPECT_TRUE(log.records().empty());
}

TEST_F(DataPackageCache, LoadSkipsWhatCannotBeUsed) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // absent: no file
    std::vector<std::string> records;
  };
  // Column 64 is the stray x: the object takes 62 characters and the space is the 63rd. A
  // well-formed file with another checksum is also not returned, but without any log record.
  const std::vector<Case> cases = {
      {"missing file",
       std::nullopt,
       {"Missing or unreadable cache for Zolvin 2: No such file or directory (os error 2)"}},
      {"trailing garbage",
       R"({"item_name_to_id":{},"location_name_to_id":{},"checksum":"C"} x)",
       {"Failed to deserialize cached data package for Zolvin 2: trailing characters at line 1 "
        "column 64"}},
      {"another checksum inside",
       R"({"item_name_to_id":{},"location_name_to_id":{},"checksum":"old"})",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own folder and log, so neither files nor records carry over from the row
    // before.
    TempDir case_dir;
    LogCapture case_log;
    const fs::path file = cached_data_package_path(case_dir.path(), kGame, "C");
    if (c.content) write_text(file, *c.content);
    EXPECT_EQ(load_cached_data_package(posix_env(), case_dir.path(), kGame, "C"), std::nullopt);
    EXPECT_EQ(messages(case_log), c.records);
  }
}

TEST_F(DataPackageCache, OverwritesAnExistingFileCompletely) {
  // The large package goes first, so bytes left over from its 500 items would show after the
  // smaller one is written.
  store_data_package(posix_env(), root, kGame, package("C", 500));
  store_data_package(posix_env(), root, kGame, package("C", 1));
  std::string expected;
  write_game_data(package("C", 1), expected);
  EXPECT_EQ(read_text(cached_data_package_path(root, kGame, "C")), expected);
  // A single entry in the folder means that neither store left a temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "datapackage" / "Zolvin 2"),
                          fs::directory_iterator()),
            1);
}

TEST_F(DataPackageCache, AFailedRenameIsLoggedAndLeavesTheTemporaryFile) {
  FaultEnv env;
  // The fault hits one rename only; the second store below uses the same env and succeeds.
  env.inject({.call = EnvCall::kRename, .code = EACCES});
  store_data_package(env, root, kGame, package("C"));

  const fs::path target = cached_data_package_path(root, kGame, "C");
  EXPECT_EQ(messages(log),
            std::vector<std::string>{"Failed to write cached data package to " + target.string() +
                                     ": Permission denied (os error 13)"});
  EXPECT_FALSE(fs::exists(target));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(target.parent_path())) {
    left.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with("C.json-tmp-"));
  // The prefix "C.json-tmp-" is 11 characters long, so the search starts right after it and
  // accepts digits alone.
  EXPECT_EQ(left[0].find_first_not_of("0123456789", 11), std::string::npos) << left[0];

  // The session goes on: the next store of the package succeeds beside the leftover.
  store_data_package(env, root, kGame, package("C"));
  EXPECT_EQ(load_cached_data_package(env, root, kGame, "C"), package("C"));
}

TEST_F(DataPackageCache, AFolderThatCannotBeMadeIsLoggedAndNothingIsWritten) {
  FaultEnv env;
  env.inject({.call = EnvCall::kCreateDirectories, .code = EACCES});
  store_data_package(env, root, kGame, package("C"));
  EXPECT_EQ(messages(log), std::vector<std::string>{"Failed to create cache directory " +
                                                    (root / "datapackage" / "Zolvin 2").string() +
                                                    ": Permission denied (os error 13)"});
  // Without its folder the store must give up before it opens any file.
  EXPECT_EQ(env.calls(EnvCall::kOpen), 0u);
}

TEST_F(DataPackageCache, TheTemporaryFileIsNewAndNeverOpenedThroughALink) {
  testing::ObservingEnv env;
  const fs::path victim = dir / "victim";
  write_text(victim, "keep me");
  fs::create_directories(root);
  // Plant a link at the first temporary name asked for.
  bool planted = false;
  // The hook runs just before the open is forwarded, so the link already exists when the client
  // asks to create that name. Only the first call plants one, which lets the retry under another
  // name succeed.
  env.before_open = [&](const fs::path& path) {
    if (planted) return;
    planted = true;
    fs::create_symlink(victim, path);
  };
  ASSERT_TRUE(write_file_atomic(env, root / "target.json", "new content"));

  EXPECT_EQ(read_text(victim), "keep me");
  EXPECT_EQ(read_text(root / "target.json"), "new content");
  const auto opens = env.opens();
  ASSERT_EQ(opens.size(), 2u);  // the planted name was refused and another one drawn
  EXPECT_NE(opens[0].path, opens[1].path);
  for (const auto& open : opens) {
    // The temporary file lies beside its target, so the final rename stays within one file system.
    EXPECT_EQ(open.path.parent_path(), root);
    EXPECT_TRUE(open.options.create && open.options.exclusive && open.options.no_follow);
    EXPECT_EQ(open.options.access, OpenOptions::Access::kWrite);
  }
}

TEST_F(DataPackageCache, AsyncOperationsRunOffTheOwnersThread) {
  testing::ObservingEnv env;
  boost::asio::io_context io;
  // The outer optional tells whether the coroutine got as far as the load; the inner one is the
  // load's own result.
  std::optional<std::optional<GameData>> loaded;
  std::thread::id resumed_on;
  boost::asio::co_spawn(
      io,
      [&]() -> boost::asio::awaitable<void> {
        co_await async_store_data_package(env, root, kGame, package("C"));
        loaded = co_await async_load_cached_data_package(env, root, kGame, "C");
        resumed_on = std::this_thread::get_id();
      },
      boost::asio::detached);
  // Runs the coroutine on the test's thread and returns once it has finished. The coroutine must
  // therefore resume here, although the file work is done elsewhere.
  io.run();

  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, package("C"));
  EXPECT_EQ(resumed_on, std::this_thread::get_id());
  const auto opens = env.opens();
  // One open belongs to the store and one to the load; both must have happened on another thread.
  ASSERT_EQ(opens.size(), 2u);
  for (const auto& open : opens) EXPECT_NE(open.thread, std::this_thread::get_id());
}

}  // namespace
}  // namespace tide_link
