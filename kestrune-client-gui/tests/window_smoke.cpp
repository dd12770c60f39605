// Opens the real window under a virtual display, waits until it shows its first drawn frame,
// closes it the way a window manager does when the user clicks the close box
// (WM_DELETE_WINDOW), and checks that run_gui returned success and that the worker's end
// received Shutdown. Exit code 0 on success.
//
//   kestrune_client_gui_window_smoke [--measure]
//
// --measure also prints the time from the start of main to the first drawn frame, the resident
// memory 5 s after the start of main with its peak until then, the CJK faces the window takes
// on this system with the time taken to find and check them, and the size of the atlas.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "kestrune_client/activity_log.h"
#include "kestrune_client/gui_snapshot.h"
#include "kestrune_client/worker_link.h"
#include "kestrune_client_gui/run_gui.h"
#include "kestrune_client_gui/window_fonts.h"
#include "tide_link/env/env.h"

// After the project's headers: Xlib defines macros such as Status.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "Kestrune · Zolvin 2 Vantle";
const Clock::time_point kStarted = Clock::now();
constexpr std::chrono::seconds kSettled{5};  // when --measure reads the resident memory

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

// A drawn frame has text on it: some pixel is bright, where an undrawn window is black.
bool shows_a_drawn_frame(Display* display, Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0 ||
      attributes.map_state != IsViewable) {
    return false;
  }
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool bright = false;
  for (int y = 0; y < image->height && !bright; ++y) {
    for (int x = 0; x < image->width && !bright; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      bright =
          ((pixel >> 16) & 0xFF) > 0x80 && ((pixel >> 8) & 0xFF) > 0x80 && (pixel & 0xFF) > 0x80;
    }
  }
  XDestroyImage(image);
  return bright;
}

template <typename Condition>
bool wait_for(Condition condition, std::chrono::milliseconds deadline) {
  const auto until = Clock::now() + deadline;
  while (!condition()) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A line "Name:   123 kB" of /proc/self/status, in kB.
std::optional<long> status_kb(std::string_view name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':') {
      return std::stol(line.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

struct Observed {
  bool found = false;
  bool drawn = false;
  Clock::time_point first_frame;
  long resident_kb = 0;
  long peak_resident_kb = 0;
};

// Waits (with deadlines) for the window to appear and show a drawn frame, then asks it to close.
Observed observe_then_close(bool measure) {
  Observed observed;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return observed;
  Window window = 0;
  observed.found =
      wait_for([&] { return (window = find_window(display, DefaultRootWindow(display))) != 0; },
               std::chrono::seconds(20));
  if (observed.found) {
    observed.drawn =
        wait_for([&] { return shows_a_drawn_frame(display, window); }, std::chrono::seconds(20));
    observed.first_frame = Clock::now();
    if (measure) {
      // Measuring only: memory once the window has settled after its first frame.
      std::this_thread::sleep_until(kStarted + kSettled);
      observed.resident_kb = status_kb("VmRSS").value_or(0);
      observed.peak_resident_kb = status_kb("VmHWM").value_or(0);
    }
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
  return observed;
}

long long milliseconds_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The atlas the window builds on this system, built once more in a context of its own.
void print_font_figures() {
  ImGui::CreateContext();
  const auto searching = Clock::now();
  const auto search = kestrune_client_gui::find_cjk_fonts(tide_link::posix_env());
  const long long search_ms = milliseconds_since(searching);
  const auto building = Clock::now();
  kestrune_client_gui::load_window_fonts(ImGui::GetIO(), search.fonts);
  const long long build_ms = milliseconds_since(building);
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  std::printf("CJK faces (found and checked in %lld ms):%s\n", search_ms,
              search.fonts.empty() ? " none" : "");
  for (const auto& font : search.fonts) {
    std::printf("  %s #%d for %zu script(s), built at %d/%d/%d px\n", font.file.c_str(),
                font.face_index, font.scripts.size(), font.pixel_heights[0], font.pixel_heights[1],
                font.pixel_heights[2]);
  }
  for (const auto& line : search.left_out) std::printf("  %s\n", line.c_str());
  std::printf("font atlas: %dx%d, built in %lld ms\n", atlas.TexWidth, atlas.TexHeight, build_ms);
  ImGui::DestroyContext();
}

}  // namespace

int main(int argc, char** argv) {
  using kestrune_client::GuiCommand;
  const bool measure = argc > 1 && std::string_view(argv[1]) == "--measure";
  auto [handle, link] = kestrune_client::create_gui_channel(kestrune_client::kGuiCommandCapacity);
  kestrune_client::GuiSnapshot snapshot;
  snapshot.server = "ws://localhost:38281";
  snapshot.locations = kestrune_client::CheckCounts{3, 10};
  snapshot.blocked.push_back({3, "Sword", "Uncertain(\"timed out\")"});
  kestrune_client::ActivityEntry chat;
  chat.text =
      "Ann: Caf\u00e9 \u2014 na\u00efve \u201cquotes\u201d \u2192 \u2713 "
      "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac "
      "\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430 \u65e5\u672c\u8a9e "
      "\ud55c\uad6d\uc5b4";
  kestrune_client::push_activity(snapshot.activity, chat, kestrune_client::kActivityCapacity);
  kestrune_client::publish_snapshot(link, snapshot);

  Observed observed;
  std::thread closer([&] { observed = observe_then_close(measure); });
  auto result = kestrune_client_gui::run_gui(kTitle, std::move(handle));
  closer.join();
  if (!result) {
    std::fprintf(stderr, "run_gui failed: %s\n", result.error().c_str());
    return 1;
  }
  if (!observed.found) {
    std::fprintf(stderr, "the window was never found\n");
    return 1;
  }
  if (!observed.drawn) {
    std::fprintf(stderr, "the window never showed a drawn frame\n");
    return 1;
  }
  auto command = kestrune_client::recv_gui_command(link);
  if (!command || !(*command == GuiCommand{GuiCommand::Shutdown{}})) {
    std::fprintf(stderr, "the worker did not receive Shutdown\n");
    return 1;
  }
  if (measure) {
    const auto first_frame =
        std::chrono::duration_cast<std::chrono::milliseconds>(observed.first_frame - kStarted);
    std::printf("first frame: %lld ms after the start of main\n",
                static_cast<long long>(first_frame.count()));
    std::printf("resident memory %lld s after the start of main: %.1f MiB (peak %.1f MiB)\n",
                static_cast<long long>(kSettled.count()),
                static_cast<double>(observed.resident_kb) / 1024.0,
                static_cast<double>(observed.peak_resident_kb) / 1024.0);
    print_font_figures();
  }
  return 0;
}
