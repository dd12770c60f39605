#include "tide_link/env/os_error.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace tide_link {
namespace {

// strerror_r comes in two shapes (GNU returns a pointer, XSI fills the buffer); accept both.
[[maybe_unused]] const char* message_from(const char* gnu_result, const char*) {
  return gnu_result;
}
[[maybe_unused]] const char* message_from(int xsi_result, const char* buffer) {
  return xsi_result == 0 ? buffer : "Unknown error";
}

// Windows reports a file that another process holds open or locked as access denied, a
// sharing violation or a lock violation (its codes 5, 32 and 33). The POSIX codes for the same
// conditions are these: busy or locked by another process. The Windows numbers mean EIO, EPIPE
// and EDOM here, lasting faults, so they are not counted.
constexpr int kTransientCodes[] = {EAGAIN, EBUSY, ETXTBSY};
static_assert(EWOULDBLOCK == EAGAIN, "EWOULDBLOCK is counted as EAGAIN");

std::string marker_of(int code) { return "(os error " + std::to_string(code) + ")"; }

}  // namespace

std::string os_error_text(int code) {
  if (code == kNotRegularFile) return "not a regular file";
  char buffer[256] = {};
  const char* message = message_from(strerror_r(code, buffer, sizeof buffer), buffer);
  return std::string(message) + " " + marker_of(code);
}

std::string OsError::text() const { return os_error_text(code); }

bool is_transient_os_error(int code) {
  for (int transient : kTransientCodes) {
    if (code == transient) return true;
  }
  return false;
}

bool has_transient_os_error_marker(std::string_view text) {
  for (int code : kTransientCodes) {
    if (text.find(marker_of(code)) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace tide_link
