#pragma once
// The per-user cache of data packages: one JSON file per game and checksum, at
// root/"datapackage"/<game>/<checksum>.json with both names sanitised, so that a later session
// asks the server only for packages it does not have yet.
//
// The cache is best-effort: every failure is logged at error level with target
// "tide_link::cache" and skipped; none ends a connection. The plain functions block and may be
// called from any thread; the async ones run the same work on the blocking pool and resume the
// awaiting coroutine on its own executor (the handshake awaits one at a time).

#include <boost/asio/awaitable.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tide_link/env/env.h"
#include "tide_link/interned_string.h"
#include "tide_link/protocol/game_data.h"

namespace tide_link {

// root/"datapackage"/sanitised game.
std::filesystem::path cached_game_folder(const std::filesystem::path& root, InternedString game);
// The game folder/sanitised "{checksum}.json".
std::filesystem::path cached_data_package_path(const std::filesystem::path& root,
                                               InternedString game, std::string_view checksum);

// The cached package of `game` with `checksum`, or nothing: a missing or unreadable file and
// one that is not a valid package are logged; a file whose own checksum differs (outdated) is
// skipped silently.
std::optional<GameData> load_cached_data_package(Env& env, const std::filesystem::path& root,
                                                 InternedString game, const std::string& checksum);

// Stores `data` under its own checksum, creating the folders; failures are logged.
void store_data_package(Env& env, const std::filesystem::path& root, InternedString game,
                        const GameData& data);

boost::asio::awaitable<std::optional<GameData>> async_load_cached_data_package(
    Env& env, std::filesystem::path root, InternedString game, std::string checksum);
boost::asio::awaitable<void> async_store_data_package(Env& env, std::filesystem::path root,
                                                      InternedString game, GameData data);

}  // namespace tide_link
