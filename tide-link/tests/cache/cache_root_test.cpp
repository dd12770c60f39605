/*
 * Feeds made-up sources to default_cache_dir_from and checks which one decides the cache folder,
 * and what error comes back when there is none.
 */
#include "tide_link/cache/cache_root.h"

#include <gtest/gtest.h>

namespace tide_link {
namespace {

TEST(CacheRoot, PrefersLocalAppDataThenTheSharedPerUserCache) {
  struct Case {
    const char* name;
    CacheRootSources sources;
    std::string expected;  // or the error text
  };
  // The suffix depends on the source too: /win/local and /cwd gain Archipelago/Cache, while /xdg
  // gains only Archipelago.
  const std::vector<Case> cases = {
      {"LOCALAPPDATA first",
       {"/win/local", "/xdg", "/home/u", "/cwd"},
       "/win/local/Archipelago/Cache"},
      {"XDG_CACHE_HOME", {std::nullopt, "/xdg", "/home/u", "/cwd"}, "/xdg/Archipelago"},
      {"a relative XDG_CACHE_HOME is ignored",
       {std::nullopt, "rel", "/home/u", "/cwd"},
       "/home/u/.cache/Archipelago"},
      {"empty variables count as unset", {"", "", "/home/u", "/cwd"}, "/home/u/.cache/Archipelago"},
      {"HOME", {std::nullopt, std::nullopt, "/home/u", "/cwd"}, "/home/u/.cache/Archipelago"},
      {"current directory last",
       {std::nullopt, std::nullopt, std::nullopt, "/cwd"},
       "/cwd/Archipelago/Cache"},
      {"nothing known", {}, "failed to determine current working directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = default_cache_dir_from(c.sources);
    // A failed result is compared by its error text, so one column covers both outcomes.
    EXPECT_EQ(root ? root->string() : root.error(), c.expected);
  }
}

}  // namespace
}  // namespace tide_link
