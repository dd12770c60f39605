#pragma once
// What a button or field of the window produces: a command for the worker, or the window's own
// refusal text, which is shown as the notice instead of sending anything.

#include <string>

#include "kestrune_client/gui_command.h"
#include "tide_link/result.h"

namespace kestrune_client_gui {

using GuiAction = tide_link::Result<kestrune_client::GuiCommand, std::string>;

}  // namespace kestrune_client_gui
