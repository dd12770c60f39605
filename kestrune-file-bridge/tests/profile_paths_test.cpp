/*
 * Checks how a path named in a profile is resolved: profile_base_dir takes the folder from the
 * profile's own path, and resolve_profile_path joins a member to that folder. Results are compared
 * as native() text, since comparing paths by their elements would let a doubled separator pass.
 */
#include "kestrune_file_bridge/profile_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune_file_bridge {
namespace {

struct PathCase {
  std::string profile_path;
  std::string member;
  std::string expected;
};

TEST(ProfilePaths, ResolvesMembersAgainstTheProfileFolder) {
  const std::vector<PathCase> cases = {
      {"/runs/a/profile.json", "bridge", "/runs/a/bridge"},
      {"/runs/a/profile.json", "sub/journal.json", "/runs/a/sub/journal.json"},
      {"/runs/a/profile.json", "/elsewhere/bridge", "/elsewhere/bridge"},
      {"/runs/a/profile.json", "../b/bridge", "/runs/a/../b/bridge"},
      {"runs/a/profile.json", "bridge", "runs/a/bridge"},
      {"./profile.json", "bridge", "./bridge"},
      // A bare file name: members stay relative to the working directory.
      {"profile.json", "journal.json", "journal.json"},
      {"profile.json", "/abs/journal.json", "/abs/journal.json"},
      // A profile in the root folder: no doubled separator.
      {"/profile.json", "bridge", "/bridge"},
      {"/runs//a//profile.json", "bridge", "/runs//a/bridge"},
      // Windows-looking texts are plain relative names here.
      {"/runs/a/profile.json", "C:\\elsewhere", "/runs/a/C:\\elsewhere"},
      {"/runs/a/profile.json", "\\bridge", "/runs/a/\\bridge"},
      {"/runs/a/profile.json", "", "/runs/a/"},
  };
  for (const auto& c : cases) {
    // The join does not normalise, so "../b/bridge" keeps its dots, while an absolute member
    // replaces the base altogether.
    const auto base = profile_base_dir(c.profile_path);
    EXPECT_EQ(resolve_profile_path(base, c.member).native(), c.expected)
        << c.profile_path << " + " << c.member;
  }
}

TEST(ProfilePaths, BaseDirOfPathsWithoutParent) {
  // An empty path and the root give ".", but a bare file name gives an empty base. The difference
  // shows after joining: the empty base yields "journal.json", whereas "." yields "./bridge".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "."}, {"/", "."}, {"profile.json", ""}, {"/p.json", "/"}, {"a/b/", "a"}};
  for (const auto& [path, base] : cases) {
    EXPECT_EQ(profile_base_dir(path).native(), base) << path;
  }
  EXPECT_EQ(resolve_profile_path(".", "bridge").native(), "./bridge");
}

}  // namespace
}  // namespace kestrune_file_bridge
