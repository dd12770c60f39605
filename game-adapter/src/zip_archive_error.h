#pragma once
// The texts in which archive-reader failures reach the user. libzip reports numbered errors;
// the patch rules speak of an invalid archive, an unsupported one, an input/output failure and
// a missing member, so each libzip code is sorted into one of those.

#include <zip.h>

#include <string>

namespace game_adapter {

// "invalid Zip archive: {}", "unsupported Zip archive: {}", "i/o error: {}",
// "specified file not found in archive" or "The password provided is incorrect", the braces
// holding libzip's own description of the error.
std::string zip_archive_error_text(zip_error_t& error);

// The same for a bare libzip error code (with no system error attached).
std::string zip_archive_error_text(int zip_code);

}  // namespace game_adapter
