// Clicks the window's buttons and rows through Dear ImGui itself (remote activation by widget ID,
// no display) and checks the commands that reach the worker's end, so the panels' wiring of each
// widget to its action is tested as drawn. Remote activation also reaches disabled widgets, which
// a mouse cannot; the enabled states are covered by the plain functions' tests.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window_frames.h"

namespace kestrune_client_gui {
namespace {

using kestrune_client::GuiCommand;
using kestrune_client::GuiSnapshot;

using PanelClicks = WindowFrames;

GuiCommand text(std::string text) { return GuiCommand{GuiCommand::Text{std::move(text)}}; }

// The slot is sent trimmed as "Ann", but the field keeps " Ann " as typed, and the password stays
// too, so connecting again needs no retyping.
TEST_F(PanelClicks, ConnectionButtonsSendTheirCommandsAndKeepTheFields) {
  GuiSnapshot snapshot;
  snapshot.stale = false;
  publish(snapshot);
  frame();  // seeds the Server field
  app_.slot_edit = " Ann ";
  app_.password_edit = "pw";
  const ImGuiID top = window_id("top-panel");
  click(in(top, "Connect"));
  click(in(top, "Disconnect"));
  click(in(top, "Reconnect"));
  EXPECT_EQ(received(), (std::vector<GuiCommand>{
                            GuiCommand{GuiCommand::ConnectTo{"ws://localhost:38281", "Ann", "pw"}},
                            GuiCommand{GuiCommand::Disconnect{}}, text("reconnect")}));
  EXPECT_EQ(app_.slot_edit, " Ann ");
  EXPECT_EQ(app_.password_edit, "pw");

  app_.server_edit = "host:";
  click(in(top, "Connect"));
  EXPECT_EQ(app_.notice, "Enter a ws:// or wss:// server address with a host.");
  EXPECT_TRUE(received().empty());
}

TEST_F(PanelClicks, ChatAndCommandButtonsSendAndEmptyTheirField) {
  frame();
  const ImGuiID bottom = window_id("bottom-panel");
  app_.chat_edit = " hello ";
  click(in(in(bottom, "chat"), "Send"));
  app_.command_edit = "status";
  click(in(in(bottom, "command"), "Run"));
  EXPECT_EQ(received(), (std::vector<GuiCommand>{text("say hello"), text("status")}));
  EXPECT_EQ(app_.chat_edit, "");
  EXPECT_EQ(app_.command_edit, "");
}

// Both fields carry the label "##field" and differ only by their "chat" or "command" scope. Each
// field holds text while the other is submitted, so sending from the wrong one would show.
TEST_F(PanelClicks, EnterInAFieldSendsThatFieldOnly) {
  frame();
  const ImGuiID bottom = window_id("bottom-panel");
  app_.chat_edit = "hi";
  app_.command_edit = "status";
  press_enter_in(in(in(bottom, "command"), "##field"));
  EXPECT_EQ(received(), std::vector<GuiCommand>{text("status")});
  EXPECT_EQ(app_.chat_edit, "hi");
  press_enter_in(in(in(bottom, "chat"), "##field"));
  EXPECT_EQ(received(), std::vector<GuiCommand>{text("say hi")});
  EXPECT_EQ(app_.chat_edit, "");
}

TEST_F(PanelClicks, RevealAHintAsksTheWorkerForAHint) {
  // The button sits in the tracker's child area, whose window must have been drawn before child_id
  // can find it.
  GuiSnapshot snapshot;
  snapshot.tracker_only = true;
  snapshot.tracker =
      kestrune_client::TrackerView{{}, {}, std::nullopt, kestrune_client::HintOffer::available()};
  publish(snapshot);
  frame();
  frame();
  const ImGuiID hint = in(child_id("session-panel", "tracker-regions"), "Reveal a hint");
  click(hint);
  EXPECT_EQ(received(), std::vector<GuiCommand>{text("tracker-hint")});
}

// How tall the contents of a child area were on the last frame.
float content_height(ImGuiID child) {
  // Measures from the first item to the furthest point the cursor reached; a window that was never
  // drawn gives 0.
  ImGuiWindow* window = ImGui::FindWindowByID(child);
  return window != nullptr ? window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y : 0.0f;
}

// ImGui stores the open state under the section's ID. Were the name part of that ID, the renamed
// region would count as new and take the closed default.
TEST_F(PanelClicks, ARegionKeepsItsOpenStateByPositionWhenItsNameChanges) {
  GuiSnapshot snapshot;
  snapshot.tracker = kestrune_client::TrackerView{
      {{"Cave", 0, 2, {"Chest"}, {}, std::nullopt}}, {}, std::nullopt, std::nullopt};
  publish(snapshot);
  frame();
  frame();  // open by default: it has a location in logic

  // Renamed and emptied, which alone would make it closed by default.
  snapshot.tracker->regions[0] = {"Grotto", 2, 2, {}, {}, std::nullopt};
  publish(snapshot);
  frame();
  frame();
  const ImGuiID regions = child_id("session-panel", "tracker-regions");
  const float still_open = content_height(regions);

  // The section's ID is its position passed as a pointer, and ImGui hashes the pointer's own
  // bytes. Position 0 is thus the null pointer, which is never dereferenced.
  const void* first_position = nullptr;
  click(ImHashData(&first_position, sizeof(first_position), in(regions, "tracker-region")));
  frame();
  const float closed = content_height(regions);
  // This also proves the region was open before the click: had the rename closed it, the click
  // would have opened it and made the contents taller.
  EXPECT_GT(still_open, closed);
}

// The default counts only when the section is first shown, here with nothing parked, so a delivery
// parked later does not open it. The click then shows that the rows are there once the user opens
// it.
TEST_F(PanelClicks, TheRecoverySectionFirstShownClosedStaysClosedWhenDeliveriesPark) {
  publish(GuiSnapshot{});
  frame();
  frame();
  GuiSnapshot parked;
  parked.blocked = {{3, "Sword", "Uncertain"}};
  publish(parked);
  frame();
  frame();
  // The name is built by hand because child_id would report a missing window as a failure, and
  // here that is a valid result.
  const ImGuiID rows = ImHashStr("parked-effects", 0, window_id("session-panel"));
  char name[256];
  ImFormatString(name, sizeof(name), "session-panel/parked-effects_%08X", rows);
  ImGuiWindow* section_rows = ImGui::FindWindowByName(name);
  // Two states mean closed: the child window was never created, or it exists but was not drawn in
  // the last frame.
  EXPECT_TRUE(section_rows == nullptr || !section_rows->Active);

  click(in(window_id("session-panel"), "Parked / uncertain effects"));
  frame();
  section_rows = ImGui::FindWindowByName(name);
  ASSERT_NE(section_rows, nullptr);
  EXPECT_TRUE(section_rows->Active);
}

// Walks through one recovery: choose a row, be refused, accept the risk, change rows, accept again
// and confirm. Accepting the risk applies to the selected row only, so it must not carry over from
// delivery 3 to delivery 9.
TEST_F(PanelClicks, RecoveryNeedsARowAndTheRiskAndAClickOnAnotherRowClearsTheRisk) {
  GuiSnapshot snapshot;
  snapshot.blocked = {{3, "Sword", "Uncertain"}, {9, "Key", "Rejected"}};
  publish(snapshot);
  frame();
  frame();  // the section opened by default and its scroll area exists
  const ImGuiID session = window_id("session-panel");
  const ImGuiID rows = child_id("session-panel", "parked-effects");
  const ImGuiID risk = in(session, "I accept the duplicate delivery risk");
  const ImGuiID confirm = in(session, "Confirm retry selected effect");

  // Rows are identified by their place in the list, while the selection stores the delivery's
  // index: row 0 selects 3 and row 1 selects 9.
  click(in(in(rows, 0), "##row"));
  EXPECT_EQ(app_.selected_parked, 3u);
  click(confirm);  // refused without the risk accepted
  EXPECT_EQ(app_.notice, "Confirm the duplicate delivery risk first.");
  EXPECT_TRUE(received().empty());

  click(risk);
  EXPECT_TRUE(app_.accept_risk);
  click(in(in(rows, 1), "##row"));
  EXPECT_EQ(app_.selected_parked, 9u);
  EXPECT_FALSE(app_.accept_risk);

  click(risk);
  click(confirm);
  // Exactly one retry is sent, for delivery 9. Selection and acceptance are then reset, so another
  // retry needs both steps again.
  EXPECT_EQ(received(), std::vector<GuiCommand>{GuiCommand{GuiCommand::RetryParked{9}}});
  EXPECT_FALSE(app_.selected_parked);
  EXPECT_FALSE(app_.accept_risk);
}

}  // namespace
}  // namespace kestrune_client_gui
