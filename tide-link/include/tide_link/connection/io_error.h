#pragma once
// A system I/O error of the session client (name resolution, TCP connect), shown as its own
// text: operating-system errors as "{message} (os error {code})".

#include <string>

namespace tide_link {

struct IoError {
  enum class Kind {
    Os,            // an operating-system error; `text` carries the code
    InvalidInput,  // e.g. a host that resolved to no address at all
    Other,         // e.g. a resolver failure
  };
  Kind kind;
  std::string text;

  friend bool operator==(const IoError&, const IoError&) = default;
};

inline const std::string& to_string(const IoError& error) { return error.text; }

}  // namespace tide_link
