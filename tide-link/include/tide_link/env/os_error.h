#pragma once
// Operating-system errors as values, and the one text form every subsystem shows them in:
// the system's message, a blank and "(os error N)", N being the errno code. Callers and
// users recognise errors by that ending, so the form is part of the interface.

#include <string>
#include <string_view>

namespace tide_link {

// Not an errno value: the Env's refusal of a file that is neither a regular file nor a
// directory (a FIFO, a device, a socket) where only a regular file will do.
inline constexpr int kNotRegularFile = -1;

struct OsError {
  int code = 0;  // the errno value, or kNotRegularFile

  // "<strerror text> (os error <code>)"; "not a regular file" for kNotRegularFile.
  std::string text() const;

  friend bool operator==(const OsError&, const OsError&) = default;
};

// "<strerror text> (os error <code>)" for any errno value, "not a regular file" for
// kNotRegularFile. Thread-safe.
std::string os_error_text(int code);

// True for the codes that report a passing conflict with another process rather than a lasting
// fault, worth another attempt after a short pause: EAGAIN (EWOULDBLOCK), EBUSY and ETXTBSY.
bool is_transient_os_error(int code);

// True when `text` names an error of is_transient_os_error by its "(os error N)" ending. The
// closing parenthesis belongs to each marker, so "(os error 110)" does not match "(os error 11)".
bool has_transient_os_error_marker(std::string_view text);

}  // namespace tide_link
