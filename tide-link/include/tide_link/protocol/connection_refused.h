#pragma once
// ConnectionRefused: the server's answer to a Connect that it did not accept.

#include <string>
#include <vector>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/read_error.h"

namespace tide_link {

struct ConnectionRefused {
  std::vector<std::string> errors;  // the server's reasons in its order and words; absent: empty

  friend bool operator==(const ConnectionRefused&, const ConnectionRefused&) = default;
};

// Reads a packet body; errors carry no position.
ReadResult<ConnectionRefused> read_connection_refused(BufferedValue body);
// An array of strings in their order.
ReadResult<std::vector<std::string>> read_string_list(const BufferedValue& value);

}  // namespace tide_link
