// Opens the real window under a virtual display, closes it the way a window manager does when the
// user clicks the close box (WM_DELETE_WINDOW), and checks that run_gui returned success after at
// least one frame and that the worker's end received Shutdown. Exit code 0 on success.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "kestrune_client/gui_snapshot.h"
#include "kestrune_client/worker_link.h"
#include "kestrune_client_gui/run_gui.h"

// After the project's headers: Xlib defines macros such as Status.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr const char* kTitle = "Kestrune · Zolvin 2 Vantle";

bool has_title(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  bool match = false;
  if (XGetWindowProperty(display, window, net_name, 0, 256, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    match = std::string(reinterpret_cast<char*>(data), count) == kTitle;
    XFree(data);
  }
  return match;
}

Window find_window(Display* display, Window parent) {
  if (has_title(display, parent)) return parent;
  Window root = 0;
  Window up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count) != 0) {
    for (unsigned int i = 0; i < count && found == 0; ++i)
      found = find_window(display, children[i]);
    if (children != nullptr) XFree(children);
  }
  return found;
}

// Waits (with a deadline) for the window to appear, then asks it to close.
bool close_window_when_shown() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  Window window = 0;
  while (window == 0 && std::chrono::steady_clock::now() < deadline) {
    window = find_window(display, DefaultRootWindow(display));
    if (window == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (window != 0) {
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
  }
  XCloseDisplay(display);
  return window != 0;
}

}  // namespace

int main() {
  using kestrune_client::GuiCommand;
  auto [handle, link] = kestrune_client::create_gui_channel(kestrune_client::kGuiCommandCapacity);
  kestrune_client::GuiSnapshot snapshot;
  snapshot.server = "ws://localhost:38281";
  snapshot.locations = kestrune_client::CheckCounts{3, 10};
  snapshot.blocked.push_back({3, "Sword", "Uncertain(\"timed out\")"});
  kestrune_client::publish_snapshot(link, snapshot);

  std::atomic<bool> closed{false};
  std::thread closer([&] { closed = close_window_when_shown(); });
  auto result = kestrune_client_gui::run_gui(kTitle, std::move(handle));
  closer.join();
  if (!result) {
    std::fprintf(stderr, "run_gui failed: %s\n", result.error().c_str());
    return 1;
  }
  if (!closed) {
    std::fprintf(stderr, "the window was never found\n");
    return 1;
  }
  auto command = kestrune_client::recv_gui_command(link);
  if (!command || !(*command == GuiCommand{GuiCommand::Shutdown{}})) {
    std::fprintf(stderr, "the worker did not receive Shutdown\n");
    return 1;
  }
  return 0;
}
