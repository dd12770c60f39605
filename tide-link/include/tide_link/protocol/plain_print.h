#pragma once
// Print: one plain text for the user.

#include <string>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/read_error.h"

namespace tide_link {

struct PlainPrint {
  std::string text;

  friend bool operator==(const PlainPrint&, const PlainPrint&) = default;
};

// Reads a "Print" packet body: "text" in the object form, or an array of exactly one string.
// Errors carry no position.
ReadResult<PlainPrint> read_plain_print(BufferedValue body);

}  // namespace tide_link
