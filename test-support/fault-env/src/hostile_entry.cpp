/*
 * Puts an awkward file system entry, such as a FIFO, a directory or a link, at a chosen path and
 * helps a test see what a call then does. The call can be run under a time limit, and a file's
 * content and link count can be captured for comparison before and after. Failed setup and an
 * overrun limit share one exit: a message on stderr and the end of the whole process with status
 * 1, not an exception.
 */
#include "fault_env/hostile_entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <system_error>
#include <thread>

namespace test_support {

namespace fs = std::filesystem;

namespace {

// Skips atexit handlers and static destructors, which could block or race with a thread that
// run_within left running. _Exit need not flush stdio, hence the explicit flush.
[[noreturn]] void give_up(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

std::string_view hostile_entry_name(HostileEntry entry) {
  switch (entry) {
    case HostileEntry::kFifo:
      return "FIFO";
    case HostileEntry::kDeviceLink:
      return "link to /dev/zero";
    case HostileEntry::kDirectory:
      return "directory";
    case HostileEntry::kLinkOutside:
      return "link to a file outside";
    case HostileEntry::kHardLinkOutside:
      return "hard link to a file outside";
    case HostileEntry::kDanglingLink:
      return "dangling link to outside";
  }
  return "?";
}

void plant_hostile_entry(HostileEntry entry, const fs::path& path, const fs::path& victim) {
  std::error_code error;
  switch (entry) {
    case HostileEntry::kFifo:
      // mkfifo reports through errno, so its code is copied into the error_code that the check
      // after the switch reads.
      if (::mkfifo(path.c_str(), 0600) != 0) error.assign(errno, std::generic_category());
      break;
    case HostileEntry::kDeviceLink:
      fs::create_symlink("/dev/zero", path, error);
      break;
    case HostileEntry::kDirectory:
      // create_directory also returns false, without an error, when the directory already exists;
      // the inner file is written only into a directory made here.
      if (fs::create_directory(path, error)) std::ofstream(path / "inside") << "kept";
      break;
    case HostileEntry::kLinkOutside:
    case HostileEntry::kDanglingLink:
      // A symlink can be made whether or not its target exists, so one call serves both cases and
      // the caller decides whether victim is there. The hard link below needs an existing victim.
      fs::create_symlink(victim, path, error);
      break;
    case HostileEntry::kHardLinkOutside:
      fs::create_hard_link(victim, path, error);
      break;
  }
  if (error) give_up("cannot plant at " + path.string() + ": " + error.message());
}

FileState file_state(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t links = fs::hard_link_count(path, error);
  // The count follows symlinks, so a missing file and a dangling link both end here with a default
  // FileState.
  if (error) return {};
  std::ifstream in(path, std::ios::binary);
  return {true, std::string(std::istreambuf_iterator<char>(in), {}), links};
}

void run_within(std::chrono::milliseconds bound, const std::string& what,
                const std::function<void()>& call) {
  // The thread captures these locals by reference, so this function must not return while it runs.
  // An exception leaving call() would terminate the process.
  std::promise<void> finished;
  std::future<void> done = finished.get_future();
  std::thread runner([&] {
    call();
    finished.set_value();
  });
  if (done.wait_for(bound) != std::future_status::ready) {
    // A thread cannot be cancelled, so the overrun ends the process instead of returning to the
    // test.
    give_up(what + ": still running after " + std::to_string(bound.count()) + " ms");
  }
  // Destroying a joinable thread would call std::terminate, so it is joined even though the work
  // is done.
  runner.join();
}

}  // namespace test_support
