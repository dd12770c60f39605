#pragma once
// Entries another program may plant where the client expects one of its files (the game writes
// the bridge folder), and what the tests need to show that the client neither waits on them nor
// changes anything through them. For tests only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace test_support {

enum class HostileEntry {
  kFifo,             // a named pipe: opening it for reading blocks until a writer comes
  kDeviceLink,       // a symbolic link to /dev/zero, a device with no end
  kDirectory,        // a directory holding one file, so that it cannot simply be removed
  kLinkOutside,      // a symbolic link to a victim file outside the folder
  kHardLinkOutside,  // a second name of a victim file outside the folder
  kDanglingLink,     // a symbolic link to a victim path that does not exist yet
};

std::string_view hostile_entry_name(HostileEntry entry);

// Plants `entry` at `path`, whose parent must exist. The links name `victim`, which must exist
// for kLinkOutside and kHardLinkOutside (on the same file system) and must not for kDanglingLink.
// Aborts the test program when the entry cannot be made.
void plant_hostile_entry(HostileEntry entry, const std::filesystem::path& path,
                         const std::filesystem::path& victim);

// A file's bytes and number of names, to show that it was left alone. Both are empty for a
// missing file.
struct FileState {
  bool exists = false;
  std::string bytes;
  std::uintmax_t links = 0;
  friend bool operator==(const FileState&, const FileState&) = default;
};
FileState file_state(const std::filesystem::path& path);

// Runs `call` on a thread of its own and waits at most `bound` for it. A call still running then
// is stuck on something it must never wait for and cannot be cancelled, so the test program ends
// at once with a message naming `what` (the test's failure).
void run_within(std::chrono::milliseconds bound, const std::string& what,
                const std::function<void()>& call);

}  // namespace test_support
