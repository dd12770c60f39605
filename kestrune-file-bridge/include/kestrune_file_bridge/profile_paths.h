#pragma once
// Where the paths named in a run profile point. A profile names the bridge directory and the
// journal either absolutely or relative to the folder that holds the profile, so that a run
// directory can be moved as a whole.
//
// POSIX rule: a path is absolute when it begins with "/"; every other path is joined onto the
// profile's folder. Both functions are pure: they look at the text only, never at the disk.

#include <filesystem>

namespace kestrune_file_bridge {

// The folder a profile's relative paths are resolved against: the parent of `profile_path` as
// the caller gave it (not made absolute). A bare file name has the empty parent, so its relative
// members stay relative to the working directory; a path without any parent ("" or "/") gives ".".
std::filesystem::path profile_base_dir(const std::filesystem::path& profile_path);

// `member` unchanged when it is absolute, else `base` joined with `member`: one "/" is inserted
// when `base` is neither empty nor already ends in "/".
std::filesystem::path resolve_profile_path(const std::filesystem::path& base,
                                           const std::filesystem::path& member);

}  // namespace kestrune_file_bridge
