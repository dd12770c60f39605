#pragma once
// Files of a run directory for the tests of preparation and of the prepared run: the patch
// archive written to disk, whole files read and written, the slot data the server sends for a
// patch, and an Env in which a simulated game takes its turn whenever the client pauses.

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "fault_env/fault_env.h"
#include "tide_link/json/json_value.h"

namespace game_adapter_test {

// Writes the archive around `patch` (compact JSON in a deflated "patch.apzol2") to `path`.
void write_patch_archive(const std::filesystem::path& path, const tide_link::JsonValue& patch);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// Every regular file below `dir` (relative path to content), to show what a call changed.
std::map<std::string, std::string> tree_contents(const std::filesystem::path& dir);

// The slot data a server sends for `patch`: its debt, cave_keys, progressive_globes, caves,
// onion_locations, sublevels and buried_treasure_locations, and weapons_in_pool 0.
tide_link::JsonValue slot_data_for(const tide_link::JsonValue& patch);

// A FaultEnv on a virtual clock whose every pause runs `on_pause` afterwards, so that a
// delivery and the game's answer interleave on one thread.
class TurnTakingEnv final : public tide_link::Env {
 public:
  TurnTakingEnv() { faults.set_sleep_mode(test_support::SleepMode::kVirtual); }

  test_support::FaultEnv faults;
  std::function<void()> on_pause;

  tide_link::Result<std::unique_ptr<tide_link::OpenFile>, tide_link::OsError> open(
      const std::filesystem::path& path, const tide_link::OpenOptions& options) override {
    return faults.open(path, options);
  }
  tide_link::Status<tide_link::OsError> rename(const std::filesystem::path& from,
                                               const std::filesystem::path& to) override {
    return faults.rename(from, to);
  }
  tide_link::Status<tide_link::OsError> remove(const std::filesystem::path& path) override {
    return faults.remove(path);
  }
  tide_link::Status<tide_link::OsError> sync_directory(const std::filesystem::path& p) override {
    return faults.sync_directory(p);
  }
  tide_link::Status<tide_link::OsError> create_directories(
      const std::filesystem::path& path) override {
    return faults.create_directories(path);
  }
  tide_link::Result<std::filesystem::path, tide_link::OsError> canonical(
      const std::filesystem::path& path) override {
    return faults.canonical(path);
  }
  tide_link::Result<tide_link::FileMetadata, tide_link::OsError> metadata(
      const std::filesystem::path& path) override {
    return faults.metadata(path);
  }
  std::uint32_t process_id() override { return faults.process_id(); }
  std::chrono::system_clock::time_point wall_now() override { return faults.wall_now(); }
  std::chrono::steady_clock::time_point monotonic_now() override { return faults.monotonic_now(); }
  void sleep_for(std::chrono::nanoseconds duration) override {
    faults.sleep_for(duration);
    if (on_pause) on_pause();
  }
};

}  // namespace game_adapter_test
