#pragma once
// The optional room password from the environment variable AP_PASSWORD. Main thread, at start.

#include <optional>
#include <string>
#include <string_view>

namespace kestrune_client {

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The value of AP_PASSWORD; absent when it is unset or not valid UTF-8. An empty value is an
// empty password.
std::optional<std::string> room_password_from_environment();

}  // namespace kestrune_client
