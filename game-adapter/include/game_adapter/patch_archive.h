#pragma once
// The player's patch archive: a ZIP file whose member "patch.apzol2" holds the patch, one JSON
// object. Nothing is extracted to disk and the archive is left unchanged; it is read from the
// open file in pieces, so memory stays bounded whatever the file's size.

#include <cstddef>
#include <filesystem>
#include <string>

#include "tide_link/env/env.h"
#include "tide_link/json/json_value.h"
#include "tide_link/result.h"

namespace game_adapter {

// The member that holds the patch, and the most bytes its content may have.
inline constexpr const char* kPatchMemberName = "patch.apzol2";
inline constexpr std::size_t kPatchMemberLimit = 1'048'576;

// The decompressed bytes of the member "patch.apzol2", at most kPatchMemberLimit of them.
// Stored and deflated members are read, also in ZIP64 archives; an encrypted member or one
// compressed by another method is refused before any of it is decompressed.
// The file must be a regular one; it is opened without waiting, so a FIFO or a device neither
// blocks nor is read. Errors: the operating system's "{} (os error {})" for the file (a directory
// gives "Is a directory (os error 21)"), "not a regular file" for any other kind of file;
// "invalid Zip archive: {}", "unsupported Zip archive: {}", "i/o error: {}" or "specified file
// not found in archive" from the archive; "patch.apzol2 exceeds 1 MiB" for a longer member. Any
// thread may call.
tide_link::Result<std::string> read_patch_member(const std::filesystem::path& archive_path,
                                                 tide_link::Env& env = tide_link::posix_env());

// Reads the patch of the archive at `archive_path` and validates it (validate_patch). The
// member must hold one JSON value with nothing but whitespace after it. Errors: those of
// read_patch_member, the JSON reader's text with its position, or the first patch rule that
// fails. Nothing is written. Any thread.
tide_link::Result<tide_link::JsonValue> read_patch_archive(
    const std::filesystem::path& archive_path, tide_link::Env& env = tide_link::posix_env());

}  // namespace game_adapter
