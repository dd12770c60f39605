#pragma once
// Where the data-package cache lives when the connection options name no folder.
//
// In order: $LOCALAPPDATA/Archipelago/Cache (the Windows location); $XDG_CACHE_HOME/Archipelago,
// else $HOME/.cache/Archipelago (the per-user cache folder the other Archipelago tools use on
// Linux, so that the cache is shared with them); else the current directory joined with
// "Archipelago" and "Cache". Empty variables count as unset; XDG_CACHE_HOME only counts when it
// is an absolute path.

#include <filesystem>
#include <optional>
#include <string>

#include "tide_link/result.h"

namespace tide_link {

// What the default root is made of.
struct CacheRootSources {
  std::optional<std::string> local_app_data;
  std::optional<std::string> xdg_cache_home;
  std::optional<std::string> home;
  std::optional<std::filesystem::path> current_dir;
};

// The default root from `sources`; fails with "failed to determine current working directory"
// when none of them is known.
Result<std::filesystem::path> default_cache_dir_from(const CacheRootSources& sources);

// The default root from this process's environment and current directory. Any thread.
Result<std::filesystem::path> default_cache_dir();

}  // namespace tide_link
