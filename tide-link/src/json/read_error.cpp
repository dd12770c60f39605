/*
 * Formats a read error as text, adding line and column only when it has a position.
 */
#include "tide_link/json/read_error.h"

namespace tide_link {

std::string ReadError::to_string() const {
  if (!has_position()) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace tide_link
