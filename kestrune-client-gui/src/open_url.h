#pragma once
// Opens a web address in the user's browser, without waiting for it.

#include <string>

namespace kestrune_client_gui {

// Only http:// and https:// addresses are opened: the address comes from the worker's snapshot,
// and other schemes (file:, or a leading "-" read as an option) would let it open anything.
// Returns whether the browser was started. Main thread.
bool open_url(const std::string& url);

// The check open_url applies.
bool is_openable_web_address(const std::string& url);

}  // namespace kestrune_client_gui
