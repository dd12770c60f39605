/*
 * Sends the chat and command fields; a field is cleared only if dispatch_action left no notice, so
 * refused text stays for editing.
 */
#include "kestrune_client_gui/text_submission.h"

#include "kestrune_client_gui/activity_view.h"

namespace kestrune_client_gui {

void submit_chat(GuiApp& app) {
  dispatch_action(app, build_chat_action(app.chat_edit));
  if (!app.notice) app.chat_edit.clear();
}

void submit_command(GuiApp& app) {
  dispatch_action(app, build_command_action(app.command_edit));
  if (!app.notice) app.command_edit.clear();
}

}  // namespace kestrune_client_gui
