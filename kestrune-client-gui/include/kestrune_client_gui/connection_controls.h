#pragma once
// What the top panel shows and sends: the status line, the connect form's check and command, and
// the summary row. Pure functions of the held snapshot and the edit fields; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrune_client/gui_snapshot.h"
#include "kestrune_client_gui/gui_action.h"

namespace kestrune_client_gui {

inline constexpr const char* kWindowHeading = "Kestrune · Universal Archipelago Client";

// One line on where the connection and the delivery stand; the stale text wins over all.
std::string status_line(const kestrune_client::GuiSnapshot& snapshot);

// "Last connection error: {}" with the worker's text while the connection is not authenticated;
// absent when connected or when no attempt has failed.
std::optional<std::string> connection_error_line(const kestrune_client::GuiSnapshot& snapshot);

// True when the trimmed text is not empty and, if a port follows the host (after the last ":"
// behind any "://"), that port is a non-empty run of ASCII digits. No scheme or host is required.
bool is_valid_endpoint(std::string_view server);

// ConnectTo with the trimmed server and slot and the password as typed (absent when empty), or
// the form's refusal: the server's message first, then the slot's.
GuiAction build_connect_action(std::string_view server_edit, std::string_view slot_edit,
                               std::string_view password_edit);

// The summary row's labels, in order: connection, seed, then the read-only note or the save and
// adapter state.
std::vector<std::string> connection_summary_labels(const kestrune_client::GuiSnapshot& snapshot);

}  // namespace kestrune_client_gui
