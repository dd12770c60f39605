#pragma once
// Opens the native window and runs its event loop until the user closes it.

#include <string>

#include "kestrune_client/worker_link.h"
#include "tide_link/result.h"

namespace kestrune_client_gui {

// A window titled `title`, 860 x 680, resizable down to 600 x 420, dark theme, drawn with OpenGL
// and repainted at least every 100 ms. The GuiApp made over `handle` lives until the window
// closes; dropping it sends Shutdown. Returns an error text when no window or OpenGL context can
// be made (the handle is then released, which also ends the worker). Main thread only; blocks.
tide_link::Status<std::string> run_gui(const std::string& title, kestrune_client::GuiHandle handle);

}  // namespace kestrune_client_gui
