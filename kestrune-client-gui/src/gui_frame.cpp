// One frame of the window: the snapshot rule, then the panels in their layout order, the side
// panels before the central one, which takes the area that remains.

#include <imgui.h>

#include <algorithm>

#include "kestrune_client_gui/gui_app.h"
#include "kestrune_client_gui/panels.h"

namespace kestrune_client_gui {
namespace {

constexpr float kSidePanelDefaultWidth = 360.0f;
constexpr float kSidePanelMinWidth = 96.0f;

constexpr ImGuiWindowFlags kPanelFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
constexpr ImGuiWindowFlags kFixedPanelFlags = kPanelFlags | ImGuiWindowFlags_NoResize;

}  // namespace

void GuiApp::update(GuiClock::time_point now) {
  refresh_snapshot(*this, now);

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImVec2 origin = viewport->WorkPos;
  const ImVec2 area = viewport->WorkSize;

  // Top and bottom panels take the full width and the height of their contents.
  ImGui::SetNextWindowPos(origin);
  ImGui::SetNextWindowSize(ImVec2(area.x, 0.0f));
  ImGui::Begin("top-panel", nullptr, kFixedPanelFlags);
  show_top_panel(*this);
  const float top_height = ImGui::GetWindowHeight();
  ImGui::End();

  ImGui::SetNextWindowPos(ImVec2(origin.x, origin.y + area.y), ImGuiCond_Always, ImVec2(0, 1));
  ImGui::SetNextWindowSize(ImVec2(area.x, 0.0f));
  ImGui::Begin("bottom-panel", nullptr, kFixedPanelFlags);
  show_bottom_panel(*this);
  const float bottom_height = ImGui::GetWindowHeight();
  ImGui::End();

  // The side panel keeps the width the user dragged its left edge to.
  const float middle_height = std::max(area.y - top_height - bottom_height, 1.0f);
  const float middle_top = origin.y + top_height;
  ImGui::SetNextWindowPos(ImVec2(origin.x + area.x, middle_top), ImGuiCond_Always, ImVec2(1, 0));
  ImGui::SetNextWindowSize(ImVec2(kSidePanelDefaultWidth, middle_height), ImGuiCond_Appearing);
  ImGui::SetNextWindowSizeConstraints(
      ImVec2(kSidePanelMinWidth, middle_height),
      ImVec2(std::max(area.x - kSidePanelMinWidth, kSidePanelMinWidth), middle_height));
  ImGui::Begin("session-panel", nullptr, kPanelFlags);
  show_session_panel(*this);
  const float side_width = ImGui::GetWindowWidth();
  ImGui::End();

  ImGui::SetNextWindowPos(ImVec2(origin.x, middle_top));
  ImGui::SetNextWindowSize(ImVec2(std::max(area.x - side_width, 1.0f), middle_height));
  ImGui::Begin("activity-panel", nullptr, kFixedPanelFlags);
  show_activity_log(snapshot.activity);
  ImGui::End();
}

}  // namespace kestrune_client_gui
