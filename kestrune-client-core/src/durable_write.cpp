#include "kestrune_client_core/durable_write.h"

#include <cerrno>

#include "tide_link/env/file_io.h"

namespace kestrune_client_core {

namespace fs = std::filesystem;
using tide_link::Err;
using tide_link::Status;

std::optional<fs::path> file_name_of(const fs::path& path) {
  fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

fs::path parent_or_current_dir(const fs::path& path) {
  fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

std::string io_error_text(const tide_link::OsError& error) {
  return "durable host store: " + error.text();
}

Status<std::string> durable_write(tide_link::Env& env, const fs::path& target,
                                  std::string_view bytes) {
  const std::optional<fs::path> name = file_name_of(target);
  if (!name) return Err("atomic file needs a file name");

  const fs::path directory = parent_or_current_dir(target);
  if (auto made = env.create_directories(directory); !made) {
    return Err(io_error_text(made.error()));
  }
  auto canonical_dir = env.canonical(directory);
  if (!canonical_dir) return Err(io_error_text(canonical_dir.error()));
  const fs::path final_path = *canonical_dir / *name;
  fs::path pending_path = final_path;
  pending_path += ".pending";

  // Whatever stands under the scratch name (a leftover, or a link or a hard link another
  // program planted in a shared folder) is unlinked, and the scratch file is made anew, so the
  // write can neither follow nor truncate anything outside the folder.
  if (auto removed = env.remove(pending_path); !removed && removed.error().code != ENOENT) {
    return Err(io_error_text(removed.error()));
  }
  auto file = env.open(pending_path, tide_link::OpenOptions::create_new_no_follow());
  if (!file) return Err(io_error_text(file.error()));
  // A failed write takes its scratch file with it: on a full disk it would hold space the next
  // attempt needs.
  auto discard = [&](const tide_link::OsError& error) {
    (void)env.remove(pending_path);
    return Err(io_error_text(error));
  };
  if (auto written = tide_link::write_all(**file, bytes); !written) {
    return discard(written.error());
  }
  if (auto synced = (*file)->sync(); !synced) return discard(synced.error());
  if (auto closed = (*file)->close(); !closed) return discard(closed.error());
  if (auto renamed = env.rename(pending_path, final_path); !renamed) {
    return discard(renamed.error());
  }
  // The rename lasts only once the directory entry is on the disk too.
  if (auto synced = env.sync_directory(*canonical_dir); !synced) {
    return Err(io_error_text(synced.error()));
  }
  return tide_link::ok_status();
}

Status<std::string> durable_write(const fs::path& target, std::string_view bytes) {
  return durable_write(tide_link::posix_env(), target, bytes);
}

}  // namespace kestrune_client_core
