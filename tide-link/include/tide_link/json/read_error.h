#pragma once
// The error of every JSON reading step: a message text and, once known, the line and column of
// the byte it names. Errors raised by record readers start without a position and receive one
// when they pass back through the reading of the enclosing JSON text.

#include <cstddef>
#include <string>
#include <string_view>

#include "tide_link/result.h"

namespace tide_link {

struct ReadError {
  std::string message;
  std::size_t line = 0;  // 0: no position yet
  std::size_t column = 0;

  bool has_position() const { return line != 0; }
  // "{message} at line {line} column {column}", or the message alone when there is no position.
  std::string to_string() const;

  friend bool operator==(const ReadError&, const ReadError&) = default;
};

template <class T>
using ReadResult = Result<T, ReadError>;
using ReadStatus = Status<ReadError>;

// An error without position, as record readers raise them.
inline Err<ReadError> read_error(std::string message) {
  return Err(ReadError{std::move(message), 0, 0});
}

}  // namespace tide_link
