/*
 * Checks the text made from system error codes and the two ways of recognising a transient one: by
 * code, and by the marker inside a longer message. The second has to agree with the first for text
 * that os_error_text produced, even behind a prefix.
 */
#include "tide_link/env/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace tide_link {
namespace {

TEST(OsError, TextIsTheSystemMessageThenTheCode) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(OsError{EACCES}.text(), "Permission denied (os error 13)");
  // This code is not the system's, so its text carries no number.
  EXPECT_EQ(OsError{kNotRegularFile}.text(), "not a regular file");
}

TEST(OsError, TransientCodesAreTheBusyAndWouldBlockFamily) {
  EXPECT_TRUE(is_transient_os_error(EAGAIN));
  // On Linux this is the same value as EAGAIN.
  EXPECT_TRUE(is_transient_os_error(EWOULDBLOCK));
  EXPECT_TRUE(is_transient_os_error(EBUSY));
  EXPECT_TRUE(is_transient_os_error(ETXTBSY));
  for (int lasting :
       {0, EACCES, EPERM, ENOENT, EIO, EPIPE, EDOM, ENOSPC, EROFS, EISDIR, kNotRegularFile}) {
    EXPECT_FALSE(is_transient_os_error(lasting)) << lasting;
  }
}

TEST(OsError, TransientMarkersMatchWholeCodesOnly) {
  struct Case {
    std::string text;
    bool transient;
  };
  // A marker must match the whole number: on Linux EAGAIN is 11, so 110 and 1 must not pass for
  // it. The empty text has no marker and is not transient.
  const std::vector<Case> cases = {
      // Windows' access-denied, sharing and lock violation numbers are EIO, EPIPE and EDOM here.
      {os_error_text(EIO), false},
      {"sharing violation (os error 32)", false},
      {"lock violation (os error 33)", false},
      {os_error_text(EBUSY), true},
      {os_error_text(ETXTBSY), true},
      {os_error_text(EAGAIN), true},
      {"durable host store: " + os_error_text(EBUSY), true},
      {"The network name is no longer available (os error 50)", false},
      {"(os error 321)", false},
      {"(os error 110)", false},
      {os_error_text(kNotRegularFile), false},
      {"(os error 1)", false},
      {os_error_text(ENOENT), false},
      {"atomic file needs a file name", false},
      {"os error 32", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_transient_os_error_marker(c.text), c.transient) << c.text;
  }
}

}  // namespace
}  // namespace tide_link
