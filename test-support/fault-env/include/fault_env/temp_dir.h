#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes. For tests only.

#include <filesystem>

namespace test_support {

class TempDir {
 public:
  TempDir();  // aborts the test program when no directory can be made
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The canonical path of the directory.
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
