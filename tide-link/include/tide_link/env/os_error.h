#pragma once
// Operating-system errors as values, and the one text form every subsystem shows them in:
// the system's message, a blank and "(os error N)", N being the errno code. Callers and
// users recognise errors by that ending, so the form is part of the interface.

#include <string>
#include <string_view>

namespace tide_link {

struct OsError {
  int code = 0;  // the errno value

  // "<strerror text> (os error <code>)".
  std::string text() const;

  friend bool operator==(const OsError&, const OsError&) = default;
};

// "<strerror text> (os error <code>)" for any errno value. Thread-safe.
std::string os_error_text(int code);

// True for the POSIX codes that report a passing conflict with another process rather than a
// lasting fault, worth another attempt after a short pause: EAGAIN (EWOULDBLOCK), EBUSY and
// ETXTBSY. These stand where Windows reports access denied, a sharing violation or a lock
// violation for a file that another process holds open.
bool is_transient_os_error(int code);

// True when `text` names a transient operating-system error by its "(os error N)" ending:
// the Windows codes 5, 32 and 33, searched first and in that order, then the codes of
// is_transient_os_error. The closing parenthesis belongs to each marker, so "(os error 50)"
// does not match "(os error 5)".
bool has_transient_os_error_marker(std::string_view text);

}  // namespace tide_link
