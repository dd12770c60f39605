/*
 * Finds the directory a profile lies in and joins it with the paths the profile names. Both steps
 * work on the text alone, without touching the file system, so "." and ".." stay as written.
 */
#include "kestrune_file_bridge/profile_paths.h"

#include <string>

namespace kestrune_file_bridge {

std::filesystem::path profile_base_dir(const std::filesystem::path& profile_path) {
  std::string text = profile_path.native();
  // A trailing separator does not start a new component: "a/b/" has the file name "b".
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  if (text.empty() || text == "/") return ".";
  const auto slash = text.rfind('/');
  // A bare "profile.json" gives an empty base, which makes resolve_profile_path return members
  // unchanged.
  if (slash == std::string::npos) return "";
  std::string parent = text.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  // For "/profile.json" the only slash is at position 0, so the parent text is empty and the root
  // is meant.
  if (parent.empty()) return "/";
  return parent;
}

std::filesystem::path resolve_profile_path(const std::filesystem::path& base,
                                           const std::filesystem::path& member) {
  const std::string& text = member.native();
  if (!text.empty() && text.front() == '/') return member;
  const std::string& base_text = base.native();
  if (base_text.empty()) return member;
  if (base_text.back() == '/') return base_text + text;
  return base_text + "/" + text;
}

}  // namespace kestrune_file_bridge
