/*
 * Keeps one JSON file per game and checksum below the cache root and hands a package back only
 * when the checksum inside it matches the one asked for. Loading and storing build the path with
 * the same helpers, so both agree on where a package lives. Failures to read, parse or write are
 * logged and not returned, so a caller goes on as if the cache had no entry. The async versions
 * run the same blocking functions through run_blocking.
 */
#include "tide_link/cache/data_package_cache.h"

#include <utility>

#include "tide_link/cache/file_name_sanitizer.h"
#include "tide_link/cache/write_file_atomic.h"
#include "tide_link/env/file_io.h"
#include "tide_link/log.h"
#include "tide_link/protocol/data_package.h"
#include "tide_link/util/blocking_work.h"

namespace tide_link {
namespace {

constexpr std::string_view kTarget = "tide_link::cache";

}  // namespace

std::filesystem::path cached_game_folder(const std::filesystem::path& root, InternedString game) {
  return root / "datapackage" / sanitize_file_name(game.view());
}

// Checksum "ab12" of the game "A:B" gives root/datapackage/A_B/ab12.json. The extension is added
// before sanitizing, so the length limit covers the whole file name. Sanitizing can turn two names
// into one, so the path alone does not prove what a file holds.
std::filesystem::path cached_data_package_path(const std::filesystem::path& root,
                                               InternedString game, std::string_view checksum) {
  std::string file_name(checksum);
  file_name += ".json";
  return cached_game_folder(root, game) / sanitize_file_name(file_name);
}

std::optional<GameData> load_cached_data_package(Env& env, const std::filesystem::path& root,
                                                 InternedString game, const std::string& checksum) {
  auto bytes = read_file(env, cached_data_package_path(root, game, checksum));
  if (!bytes) {
    log(LogLevel::Error, kTarget, "Missing or unreadable cache for {}: {}", game.view(),
        bytes.error().text());
    return std::nullopt;
  }
  auto parsed = read_cached_game_data(*bytes);
  if (!parsed) {
    log(LogLevel::Error, kTarget, "Failed to deserialize cached data package for {}: {}",
        game.view(), parsed.error().to_string());
    return std::nullopt;
  }
  // A file for another checksum is outdated; the server's current package will replace it.
  if (parsed->checksum != checksum) return std::nullopt;
  return std::move(*parsed);
}

void store_data_package(Env& env, const std::filesystem::path& root, InternedString game,
                        const GameData& data) {
  const std::filesystem::path folder = cached_game_folder(root, game);
  // The folder has to exist first, because write_file_atomic creates its temporary file beside the
  // target.
  if (auto created = env.create_directories(folder); !created) {
    log(LogLevel::Error, kTarget, "Failed to create cache directory {}: {}", folder.string(),
        created.error().text());
    return;
  }
  std::string bytes;
  bytes.reserve(128);
  write_game_data(data, bytes);
  // The name comes from the package's own checksum, so a package that differs from the announced
  // checksum is not filed under the announced one.
  const std::filesystem::path target = cached_data_package_path(root, game, data.checksum);
  if (auto written = write_file_atomic(env, target, bytes); !written) {
    log(LogLevel::Error, kTarget, "Failed to write cached data package to {}: {}", target.string(),
        written.error().text());
  }
}

boost::asio::awaitable<std::optional<GameData>> async_load_cached_data_package(
    Env& env, std::filesystem::path root, InternedString game, std::string checksum) {
  // Not a coroutine itself: GCC 12 miscompiled init-captures of a coroutine's own parameters
  // here (a double free), so the parameters go straight into the work.
  return run_blocking([&env, root = std::move(root), game, checksum = std::move(checksum)] {
    return load_cached_data_package(env, root, game, checksum);
  });
}

boost::asio::awaitable<void> async_store_data_package(Env& env, std::filesystem::path root,
                                                      InternedString game, GameData data) {
  return run_blocking([&env, root = std::move(root), game, data = std::move(data)] {
    store_data_package(env, root, game, data);
  });
}

}  // namespace tide_link
