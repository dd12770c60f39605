/*
 * Creates a uniquely named directory on construction and deletes it with its contents on
 * destruction.
 */
#include "fault_env/temp_dir.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace test_support {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrune-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  // Resolves symlinks in the temp path, so path_ compares equal to other canonical paths.
  path_ = std::filesystem::canonical(pattern);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps file system errors from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace test_support
