#pragma once
// Sending what the Chat and Command fields hold. Main thread (they change the GuiApp).

#include "kestrune_client_gui/gui_app.h"

namespace kestrune_client_gui {

// Dispatches build_chat_action of the Chat field; the field is emptied only when it was queued,
// so a refused or unsent message stays for another try.
void submit_chat(GuiApp& app);

// The same for the Command field with build_command_action.
void submit_command(GuiApp& app);

}  // namespace kestrune_client_gui
