/*
 * Reads and writes whole files byte for byte, and captures a directory tree as a map from relative
 * path to contents, so that tests can compare a run before and after.
 */
#include "run_dir.h"

#include <fstream>
#include <iterator>

namespace game_adapter_test {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parent directory must already exist.
void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::map<std::string, std::string> tree_contents(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    // Directories, even empty ones, leave no entry.
    if (entry.is_regular_file()) {
      files[std::filesystem::relative(entry.path(), dir).string()] = read_file(entry.path());
    }
  }
  return files;
}

}  // namespace game_adapter_test
