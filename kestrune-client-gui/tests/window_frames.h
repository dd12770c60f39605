#pragma once
// A window application driven through whole Dear ImGui frames without a display, as the window
// sets it up (the window's fonts and its typing and pasting hooks), with the worker's end of the
// link to read what was sent. Widgets are reached by ID and activated as a click, the activation
// key or keyboard navigation would.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <utility>
#include <vector>

#include "field_characters.h"
#include "kestrune_client_gui/gui_app.h"
#include "kestrune_client_gui/window_fonts.h"

namespace kestrune_client_gui {

class WindowFrames : public ::testing::Test {
 protected:
  WindowFrames()
      : ends_(kestrune_client::create_gui_channel(kestrune_client::kGuiCommandCapacity)),
        app_(std::move(ends_.first)) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(860, 680);
    io.DeltaTime = 0.1f;
    io.KeyMap[ImGuiKey_Enter] = kEnterKey;
    io.KeyMap[ImGuiKey_End] = kEndKey;
    io.KeyMap[ImGuiKey_V] = kVKey;
    load_window_fonts(io, {});
    hooks_.emplace(io, nullptr);
  }
  ~WindowFrames() override {
    hooks_.reset();
    ImGui::DestroyContext();
  }

  static constexpr int kEnterKey = 13;
  static constexpr int kEndKey = 35;
  static constexpr int kVKey = 'V';

  void publish(kestrune_client::GuiSnapshot snapshot) {
    kestrune_client::publish_snapshot(ends_.second, std::move(snapshot));
  }
  void frame() {
    ImGui::NewFrame();
    app_.update(GuiClock::now());
    ImGui::Render();
  }
  // Activates the widget on the next frame, as a click or the activation key would.
  void click(ImGuiID id) {
    ImGui::ActivateItem(id);
    frame();
  }

  static ImGuiID window_id(const char* name) {
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    EXPECT_NE(window, nullptr) << name;
    return window != nullptr ? window->ID : 0;
  }
  static ImGuiID child_id(const char* parent, const char* child) {
    const ImGuiID id = ImHashStr(child, 0, window_id(parent));
    char name[256];
    ImFormatString(name, sizeof(name), "%s/%s_%08X", parent, child, id);
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    EXPECT_NE(window, nullptr) << name;
    return window != nullptr ? window->ID : 0;
  }
  static ImGuiID in(ImGuiID scope, const char* label) { return ImHashStr(label, 0, scope); }
  static ImGuiID in(ImGuiID scope, int n) { return ImHashData(&n, sizeof(n), scope); }

  // Gives the field the keyboard focus, as keyboard navigation does: its text is then selected.
  void focus(ImGuiID field) {
    ImGui::ActivateItem(field);
    GImGui->NavInputSource = ImGuiInputSource_Keyboard;
    frame();
  }
  // Presses and releases a key over two frames, with Ctrl held when asked.
  void press(int key, bool ctrl = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = ctrl;
    io.KeysDown[key] = true;
    frame();
    io.KeysDown[key] = false;
    io.KeyCtrl = false;
    frame();
  }
  // Gives the field the keyboard focus, then presses and releases Enter in it.
  void press_enter_in(ImGuiID field) {
    focus(field);
    press(kEnterKey);
  }

  std::vector<kestrune_client::GuiCommand> received() {
    std::vector<kestrune_client::GuiCommand> commands;
    while (auto command = kestrune_client::recv_gui_command(ends_.second)) {
      commands.push_back(*command);
    }
    return commands;
  }

  std::pair<kestrune_client::GuiHandle, kestrune_client::WorkerLink> ends_;
  GuiApp app_;
  std::optional<FieldInputHooks> hooks_;
};

}  // namespace kestrune_client_gui
