#pragma once
// Replaces a file so that a reader sees the old version or the complete new one, never a part.

#include <filesystem>
#include <string_view>

#include "tide_link/env/env.h"
#include "tide_link/result.h"

namespace tide_link {

// Writes `bytes` to a new file beside `target`, named like the target followed by "-tmp-" and
// a random unsigned 32-bit number, then renames it over the target. The temporary file is
// created exclusively and never through a link planted at its name. On failure the error is
// returned and a temporary file may remain. `target` must have a file name. Blocks; any thread.
Status<OsError> write_file_atomic(Env& env, const std::filesystem::path& target,
                                  std::string_view bytes);

}  // namespace tide_link
