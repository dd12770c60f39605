#pragma once
// Replacing a file all at once and for good. Every file of a run that the client rewrites (the
// journal, the run profile, the runtime configuration, the bridge documents) goes through
// durable_write: a reader sees the old complete file or the new complete file, never a part,
// and once it reports success the new content survives a crash or power loss.
//
// Runs on the caller's thread and blocks until the disk has confirmed. Keeps no state; writers
// of one target must not overlap (each target has one writer, guarded by a lock file).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tide_link/env/env.h"
#include "tide_link/result.h"

namespace kestrune_client_core {

// Writes `bytes` exactly as given to a new file "<name>.pending" beside `target`, flushes it,
// renames it over `target` and flushes the directory. Whatever entry has the scratch name first
// (a leftover, a link, a hard link) is removed, never followed or written through. Missing
// parent directories are created.
//
// Fails with "atomic file needs a file name", touching nothing, when `target` has no file name
// ("", "/", ".", "..", or a path ending in "/", "/." or "/.."). Every other failure is
// io_error_text of the operating-system error; there is no retry inside. After a failure the
// target is untouched and a scratch file this call made is removed again.
tide_link::Status<std::string> durable_write(tide_link::Env& env,
                                             const std::filesystem::path& target,
                                             std::string_view bytes);
tide_link::Status<std::string> durable_write(const std::filesystem::path& target,
                                             std::string_view bytes);

// The last component of `path` when it names a file; nothing for "", "/", "." and "..", or a
// path that ends in "/", "/." or "/..".
std::optional<std::filesystem::path> file_name_of(const std::filesystem::path& path);

// The parent directory of `path`; "." for a bare file name.
std::filesystem::path parent_or_current_dir(const std::filesystem::path& path);

// "durable host store: " followed by the error's "{} (os error {})" text.
std::string io_error_text(const tide_link::OsError& error);

}  // namespace kestrune_client_core
