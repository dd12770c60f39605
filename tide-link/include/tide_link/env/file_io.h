#pragma once
// Whole-file steps built on the Env seam, shared by every subsystem that reads or writes files.

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "tide_link/env/env.h"

namespace tide_link {

// Writes every byte of `bytes`, continuing after partial writes. A write that makes no
// progress fails with EIO. On failure some prefix of `bytes` may have been written.
Status<OsError> write_all(OpenFile& file, std::string_view bytes);

// Reads from the current position to the end of the file, but at most `limit` bytes.
Result<std::string, OsError> read_to_end(
    OpenFile& file, std::size_t limit = std::numeric_limits<std::size_t>::max());

// Opens `path` for reading and returns at most `limit` bytes of it; the file is closed again.
Result<std::string, OsError> read_file(Env& env, const std::filesystem::path& path,
                                       std::size_t limit = std::numeric_limits<std::size_t>::max());

// Opens `path` for reading and returns the whole file, read into one buffer of the size the file
// has when it is opened; a larger file than `limit` is refused with EFBIG before any of it is
// read. For large files, which a growing buffer would copy several times over and leave freed
// blocks of every size behind. Bytes added to the file after it was opened are not read.
Result<std::string, OsError> read_whole_file(Env& env, const std::filesystem::path& path,
                                             std::size_t limit);

}  // namespace tide_link
