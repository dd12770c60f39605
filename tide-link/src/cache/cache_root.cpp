/*
 * Picks the folder for cached data from an ordered list of sources. default_cache_dir gathers the
 * environment variables and the working directory, and default_cache_dir_from, which reads neither
 * itself, returns the first source that qualifies.
 */
#include "tide_link/cache/cache_root.h"

#include <cstdlib>
#include <system_error>

namespace tide_link {
namespace {

std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

bool usable(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

Result<std::filesystem::path> default_cache_dir_from(const CacheRootSources& sources) {
  namespace fs = std::filesystem;
  if (usable(sources.local_app_data)) {
    return fs::path(*sources.local_app_data) / "Archipelago" / "Cache";
  }
  // A relative XDG_CACHE_HOME is skipped, not resolved: with "cache" there, HOME=/home/u and no
  // LOCALAPPDATA, the result is /home/u/.cache/Archipelago.
  if (usable(sources.xdg_cache_home) && fs::path(*sources.xdg_cache_home).is_absolute()) {
    return fs::path(*sources.xdg_cache_home) / "Archipelago";
  }
  if (usable(sources.home)) return fs::path(*sources.home) / ".cache" / "Archipelago";
  if (sources.current_dir && !sources.current_dir->empty()) {
    return *sources.current_dir / "Archipelago" / "Cache";
  }
  return Err(std::string("failed to determine current working directory"));
}

Result<std::filesystem::path> default_cache_dir() {
  CacheRootSources sources{environment_variable("LOCALAPPDATA"),
                           environment_variable("XDG_CACHE_HOME"), environment_variable("HOME"),
                           std::nullopt};
  // With an error_code a failing lookup does not throw; current_dir stays empty, which matters
  // only when no variable qualifies.
  std::error_code error;
  auto current = std::filesystem::current_path(error);
  if (!error) sources.current_dir = std::move(current);
  return default_cache_dir_from(sources);
}

}  // namespace tide_link
