#pragma once
// A temporary directory in memory-backed storage (/dev/shm) where the machine has it, for tests
// that write the journal thousands of times: its durability is shown elsewhere, and here its
// flushes would only slow the test down.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fault_env/temp_dir.h"

namespace kestrune_client_core::testing {

inline std::unique_ptr<test_support::TempDir> memory_backed_temp_dir() {
  const char* previous = std::getenv("TMPDIR");
  const std::string saved = previous ? previous : "";
  if (std::filesystem::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);
  auto dir = std::make_unique<test_support::TempDir>();
  if (previous) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  return dir;
}

}  // namespace kestrune_client_core::testing
