/*
 * Writes the bytes to a new temporary file beside the target, closes it and then renames it to the
 * target, so the target's name is not given to the new content before all of it is written.
 */
#include "tide_link/cache/write_file_atomic.h"

#include <cerrno>
#include <random>
#include <string>

#include "tide_link/env/file_io.h"

namespace tide_link {
namespace {

std::uint32_t random_u32() {
  thread_local std::random_device device;  // the system's unpredictable source
  return static_cast<std::uint32_t>(device());
}

// A new temporary file beside the target; another name is drawn when one is taken.
Result<std::pair<std::filesystem::path, std::unique_ptr<OpenFile>>, OsError> create_temporary(
    Env& env, const std::filesystem::path& target) {
  constexpr int kAttempts = 3;
  OsError last{EEXIST};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::filesystem::path temporary = target;
    temporary.replace_filename(target.filename().string() + "-tmp-" + std::to_string(random_u32()));
    auto file = env.open(temporary, OpenOptions::create_new_no_follow());
    if (file) return std::pair{std::move(temporary), std::move(*file)};
    last = file.error();
    // Only a taken name is worth another draw; another error would likely repeat, so it is
    // returned at once. After three taken names the caller gets EEXIST.
    if (last.code != EEXIST) break;
  }
  return Err(last);
}

}  // namespace

Status<OsError> write_file_atomic(Env& env, const std::filesystem::path& target,
                                  std::string_view bytes) {
  auto created = create_temporary(env, target);
  if (!created) return Err(created.error());
  auto& [temporary, file] = *created;
  if (auto written = write_all(*file, bytes); !written) return written;
  // Closing comes before the rename so that an error reported at close leaves the target as it
  // was.
  if (auto closed = file->close(); !closed) return closed;
  return env.rename(temporary, target);
}

}  // namespace tide_link
