// The kestrune executable: collects the arguments and hands them to the command line.

#include <iostream>
#include <string>
#include <vector>

#include "kestrune_client/run_modes.h"

#if KESTRUNE_HAVE_WINDOW
#include "kestrune_client_gui/run_gui.h"
#endif

namespace {

// Handed to run_command_line as its way to open the window; a build without one answers with an
// error naming the modes to use instead.
tide_link::Status<> show_window(std::string_view title, kestrune_client::GuiHandle handle) {
#if KESTRUNE_HAVE_WINDOW
  return kestrune_client_gui::run_gui(std::string(title), std::move(handle));
#else
  (void)title;
  (void)handle;
  return tide_link::Err("this build has no window; use --headless or --gui-worker-smoke");
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  // Index 0 is skipped because the command line is read without the program name.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return kestrune_client::run_command_line(arguments, std::cout, std::cerr, show_window);
}
