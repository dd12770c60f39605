#include "kestrune_client_gui/run_gui.h"

#include <memory>
#include <string>
#include <utility>

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "field_characters.h"
#include "kestrune_client_gui/gui_app.h"
#include "kestrune_client_gui/window_fonts.h"

namespace kestrune_client_gui {
namespace {

constexpr int kInitialWidth = 860;
constexpr int kInitialHeight = 680;
constexpr int kMinimumWidth = 600;
constexpr int kMinimumHeight = 420;
// Without input the window still redraws this often, to show newly published snapshots.
constexpr double kRepaintInterval = 0.1;

// GLFW reports failures through a callback; the text of the latest one becomes run_gui's error.
std::string& last_glfw_error() {
  static std::string text;
  return text;
}

void remember_glfw_error(int code, const char* description) {
  last_glfw_error() = std::string("window system error ") + std::to_string(code) + ": " +
                      (description != nullptr ? description : "unknown");
}

std::string failure_text(const char* what) {
  return last_glfw_error().empty() ? std::string(what)
                                   : what + std::string(": ") + last_glfw_error();
}

// Switches the new context to the dark theme and makes the application object.
std::unique_ptr<GuiApp> create_gui_app(kestrune_client::GuiHandle handle) {
  ImGui::StyleColorsDark();
  return std::make_unique<GuiApp>(std::move(handle));
}

}  // namespace

tide_link::Status<std::string> run_gui(const std::string& title,
                                       kestrune_client::GuiHandle handle) {
  last_glfw_error().clear();
  glfwSetErrorCallback(remember_glfw_error);
  if (glfwInit() != GLFW_TRUE)
    return tide_link::Err(failure_text("cannot start the window system"));

  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  GLFWwindow* window =
      glfwCreateWindow(kInitialWidth, kInitialHeight, title.c_str(), nullptr, nullptr);
  if (window == nullptr) {
    std::string error = failure_text("cannot create the window");
    glfwTerminate();
    return tide_link::Err(std::move(error));
  }
  glfwSetWindowSizeLimits(window, kMinimumWidth, kMinimumHeight, GLFW_DONT_CARE, GLFW_DONT_CARE);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the window is kept between runs
  load_window_fonts(io, tide_link::posix_env());
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  // Typed and pasted characters that the fields cannot hold are left out, not made U+FFFD.
  auto field_input = std::make_unique<FieldInputHooks>(io, window);
  ImGui_ImplOpenGL3_Init("#version 130");

  std::unique_ptr<GuiApp> app = create_gui_app(std::move(handle));
  bool first_frame = true;
  while (glfwWindowShouldClose(window) == 0) {
    glfwWaitEventsTimeout(kRepaintInterval);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    app->update(GuiClock::now());
    ImGui::Render();
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
    if (first_frame) {
      // The first frame uploaded the font atlas to the GPU; its copy in memory is not needed.
      io.Fonts->ClearTexData();
      release_freed_memory();
      first_frame = false;
    }
  }
  app.reset();  // sends Shutdown and closes the window's end of the link
  field_input.reset();

  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
  return tide_link::ok_status();
}

}  // namespace kestrune_client_gui
