// Runs whole window frames without a display (Dear ImGui with no renderer) over snapshots that
// reach every branch of the panels, and checks that a frame sends nothing on its own and leaves
// the application state alone. Under the sanitizer build this also checks the drawing code.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrune_client_gui/gui_app.h"
#include "kestrune_client_gui/window_fonts.h"

namespace kestrune_client_gui {
namespace {

using kestrune_client::ActivityKind;
using kestrune_client::GuiSnapshot;
using kestrune_client::HintOffer;

// Each test fills a GuiSnapshot, publishes it through the link end of a channel and moves the
// other end, the handle, into a GuiApp that then runs a few window frames. The checks afterwards
// read either the app's own state or Dear ImGui's internal window records, which give positions,
// sizes and scroll ranges without any pixels being drawn. The fixture's ImGui context is global
// state that the free helper functions reach through GImGui, so they work only while a fixture is
// alive. Display size, window and scroll state persist from one case to the next inside a test.
const ImVec2 kDefaultSize(860, 680);
const ImVec2 kMinimumSize(600, 420);

// How far the widest item of any panel or scroll area drawn on the last frame reaches past the
// area's visible right edge (0 or less when everything fits): text that does so is cut off.
float widest_overflow(std::string* where) {
  // When no window reaches further than 1 px inside its edge, the result stays -1 and `where` is
  // left untouched.
  float overflow = -1.0f;
  for (ImGuiWindow* window : GImGui->Windows) {
    // Dear ImGui keeps records of windows that are no longer drawn, so inactive ones are passed
    // over. "Debug##" begins the name of the fallback window that it creates by itself in each
    // frame.
    if (!window->Active || std::string_view(window->Name).starts_with("Debug##")) continue;
    // Both values are screen coordinates: an item ending at x = 612 in a window whose work area
    // ends at 600 gives 12.
    const float beyond = window->DC.CursorMaxPos.x - window->WorkRect.Max.x;
    if (beyond > overflow) {
      overflow = beyond;
      *where = window->Name;
    }
  }
  return overflow;
}

class HeadlessFrames : public ::testing::Test {
 protected:
  HeadlessFrames() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without an ini file no window layout is loaded from or saved to disk, so one run cannot
    // influence the next.
    io.IniFilename = nullptr;
    io.DisplaySize = kDefaultSize;
    io.DeltaTime = 0.1f;
    load_window_fonts(io, {});
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Asking for the pixels builds the font atlas, which NewFrame requires and which a renderer
    // backend would otherwise have requested. The atlas owns the pixels, so nothing is freed here.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  }
  ~HeadlessFrames() override { ImGui::DestroyContext(); }

  // Every frame gets the same time point, so the time handed to the app stands still while ImGui's
  // own clock advances by DeltaTime. Several frames are needed because ImGui sizes and scrolls
  // windows from what it measured on the frame before.
  void run_frames(GuiApp& app, int count) {
    for (int i = 0; i < count; ++i) {
      ImGui::NewFrame();
      app.update(start_);
      ImGui::Render();
    }
  }

  GuiClock::time_point start_ = GuiClock::now();
};

GuiSnapshot full_snapshot() {
  GuiSnapshot snapshot;
  snapshot.ap = kestrune_client::ConnectionState::Authenticated;
  snapshot.delivery = kestrune_client::DeliveryReadiness::Parked;
  snapshot.server = "ws://localhost:38281";
  snapshot.slot = "Ann";
  snapshot.seed = "1234";
  snapshot.version = "Kestrune 0.1.0 \u00b7 Zolvin 2";
  snapshot.goal = "In progress";
  snapshot.victory = kestrune_client::VictoryReport{};
  snapshot.locations = kestrune_client::CheckCounts{3, 10};
  // The texts carry printf conversions and "##" on purpose: drawn as a format string, "%s" would
  // read an argument that does not exist, and in a widget label ImGui hides everything from "##"
  // on. The second location has no region.
  snapshot.unchecked_locations = {{"Chest %s %n ##x", "Cave"}, {"Shrine", std::nullopt}};
  snapshot.tracker = kestrune_client::TrackerView{
      {{"Cave ##id %d", 1, 4, {"A"}, {"Q"}, std::nullopt}, {"Lake", 0, 2, {}, {}, "Lantern"}},
      {"Sword at Cave"},
      2,
      HintOffer::exhausted("https://example.invalid/report")};
  snapshot.tracker_only = true;
  snapshot.blocked = {{3, "Sword ##", "Uncertain(\"timed out\")"}, {9, "Key", "Rejected"}};
  snapshot.save_identity = "save-1";
  snapshot.gameplay_ready = true;
  snapshot.receive_cursor = 12;
  for (auto kind : {ActivityKind::Message, ActivityKind::ReceivedItem, ActivityKind::Error,
                    ActivityKind::CommandResult, ActivityKind::Hint}) {
    kestrune_client::ActivityEntry entry;
    entry.kind = kind;
    entry.text = "line %s with ## marks";
    push_activity(snapshot.activity, entry, kestrune_client::kActivityCapacity);
  }
  return snapshot;
}

TEST_F(HeadlessFrames, EveryPanelVariantDrawsAndSendsNothingByItself) {
  struct Case {
    const char* name;
    std::function<void(GuiSnapshot&)> change;
  };
  const std::vector<Case> cases = {
      {"initial", [](GuiSnapshot& s) { s = GuiSnapshot{}; }},
      {"full", [](GuiSnapshot&) {}},
      {"observer", [](GuiSnapshot& s) { s.observer_only = true; }},
      {"stale with a hint offer",
       [](GuiSnapshot& s) {
         s.stale = true;
         s.tracker->hint_offer = HintOffer::available();
       }},
      {"no tracker, zero total",
       [](GuiSnapshot& s) {
         s.tracker.reset();
         s.locations = kestrune_client::CheckCounts{0, 0};
         s.blocked.clear();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The handle goes to the app while the link stays with the test, which uses it both to publish
    // the snapshot and to look for commands the app has sent.
    auto [handle, link] = kestrune_client::create_gui_channel(kestrune_client::kGuiCommandCapacity);
    GuiSnapshot snapshot = full_snapshot();
    c.change(snapshot);
    // The copy is taken before the move below, because the comparison after the frames needs the
    // values as they were published.
    GuiSnapshot published = snapshot;
    kestrune_client::publish_snapshot(link, std::move(snapshot));
    {
      GuiApp app(std::move(handle), start_);
      app.notice = "Enter a slot name.";
      run_frames(app, 3);
      EXPECT_EQ(app.snapshot, published);
      EXPECT_EQ(app.notice, "Enter a slot name.");
      EXPECT_FALSE(app.selected_parked);
      // Nothing was clicked or typed, so a command waiting here could only come from the drawing
      // itself.
      EXPECT_FALSE(kestrune_client::recv_gui_command(link));
    }
  }
}

TEST_F(HeadlessFrames, LongTextsWrapInsideTheirPanelsAtTheDefaultAndTheMinimumSize) {
  const std::string long_text =
      "Archipelago refused connection: invalid or missing password, and this reason goes on "
      "well past the width of any panel of the window";
  GuiSnapshot connecting;
  connecting.ap = kestrune_client::ConnectionState::Connecting;
  connecting.connection_error = long_text;
  for (auto kind : {ActivityKind::Error, ActivityKind::CommandResult, ActivityKind::Message}) {
    kestrune_client::ActivityEntry entry;
    entry.kind = kind;
    entry.text = long_text;
    push_activity(connecting.activity, entry, kestrune_client::kActivityCapacity);
  }
  // The copy keeps the connection error and the activity lines, so the parked case shows long
  // texts in those places as well as in its own.
  GuiSnapshot parked = connecting;  // no tracker and no counts: the longest tracker note
  parked.ap = kestrune_client::ConnectionState::Authenticated;
  parked.delivery = kestrune_client::DeliveryReadiness::Parked;
  parked.delivery_detail = long_text;
  parked.blocked = {{0, "received:00000000000000000000", "Uncertain(\"" + long_text + "\")"}};

  for (const ImVec2& size : {kDefaultSize, kMinimumSize}) {
    for (const GuiSnapshot* snapshot : {&connecting, &parked}) {
      SCOPED_TRACE(std::to_string(size.x) + " wide, " +
                   (snapshot == &parked ? "parked" : "connecting"));
      // All four combinations share one ImGui context, so the size is set before the first frame
      // of each. The three frames that follow let windows kept from the previous combination
      // settle at the new size.
      ImGui::GetIO().DisplaySize = size;
      auto [handle, link] =
          kestrune_client::create_gui_channel(kestrune_client::kGuiCommandCapacity);
      kestrune_client::publish_snapshot(link, *snapshot);
      GuiApp app(std::move(handle), start_);
      app.notice = long_text;
      run_frames(app, 3);
      std::string where;
      // Half a pixel is allowed for rounding. The call fills `where` before the message is
      // streamed, so a failure names the window that overflows.
      EXPECT_LE(widest_overflow(&where), 0.5f) << where;
    }
  }
}

// ImGui appends an id to the name of a child window, so a child is looked up by the start of its
// name. The first active match is returned, or null if there is none.
ImGuiWindow* window_named(std::string_view prefix) {
  for (ImGuiWindow* window : GImGui->Windows) {
    if (window->Active && std::string_view(window->Name).starts_with(prefix)) return window;
  }
  return nullptr;
}

TEST_F(HeadlessFrames, TheSidePanelScrollsToAnUncheckedLocationsListOfSeveralRowsAtTheMinimumSize) {
  GuiSnapshot snapshot = full_snapshot();
  // Twelve more regions, one location each, make the list far longer than the minimum window can
  // show at once.
  for (int region = 0; region < 12; ++region) {
    snapshot.unchecked_locations.push_back(
        {"Chest " + std::to_string(region), "Region " + std::to_string(region)});
  }
  // A group title is one row of the list: a collapsing header and the spacing below it.
  const ImGuiStyle& style = ImGui::GetStyle();
  // With a 16 px font, 3 px of vertical padding and 4 px of spacing, a row would be 16 + 6 + 4 =
  // 26 px, and five rows 130 px.
  const float row_height = ImGui::GetIO().Fonts->Fonts[kBodyFont]->FontSize +
                           style.FramePadding.y * 2.0f + style.ItemSpacing.y;
  constexpr float kMinimumRows = 5.0f;

  ImGui::GetIO().DisplaySize = kMinimumSize;
  auto [handle, link] = kestrune_client::create_gui_channel(kestrune_client::kGuiCommandCapacity);
  kestrune_client::publish_snapshot(link, snapshot);
  GuiApp app(std::move(handle), start_);
  run_frames(app, 3);
  ImGuiWindow* panel = ImGui::FindWindowByName("session-panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_GT(panel->ScrollMax.y, 0.0f);  // the panel scrolls to the list

  // Scrolled to its end, twice over: the list does not grow with the scrolling.
  float list_height = 0.0f;
  for (int pass = 0; pass < 2; ++pass) {
    // The new scroll position is applied when the panel is next begun, so frames must run before
    // anything is measured.
    ImGui::SetScrollY(panel, panel->ScrollMax.y);
    run_frames(app, 3);
    ImGuiWindow* list = window_named("session-panel/unchecked-locations");
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->Size.y, kMinimumRows * row_height - 0.5f);
    // The first pass only records the height; the second has a value to compare with.
    if (pass == 1) {
      EXPECT_FLOAT_EQ(list->Size.y, list_height);
    }
    list_height = list->Size.y;
    // The whole list and the heading above it are inside the panel's visible area.
    const float heading_height = ImGui::GetIO().Fonts->Fonts[kHeadingFont]->FontSize;
    // The list's top, less one heading line, must not lie above the panel's inner top edge, or the
    // heading would be scrolled out of view.
    EXPECT_GE(list->Pos.y - heading_height, panel->InnerRect.Min.y);
    EXPECT_LE(list->Pos.y + list->Size.y, panel->InnerRect.Max.y + 0.5f);
  }
}

TEST_F(HeadlessFrames, WithRoomToSpareTheUncheckedLocationsListTakesThePanelsRemainingHeight) {
  GuiSnapshot snapshot;
  snapshot.unchecked_locations = {{"Chest", "Cave"}, {"Shrine", std::nullopt}};
  auto [handle, link] = kestrune_client::create_gui_channel(kestrune_client::kGuiCommandCapacity);
  kestrune_client::publish_snapshot(link, snapshot);
  GuiApp app(std::move(handle), start_);
  run_frames(app, 3);
  ImGuiWindow* panel = ImGui::FindWindowByName("session-panel");
  ImGuiWindow* list = window_named("session-panel/unchecked-locations");
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(list, nullptr);
  // The fixture's default size applies here, and a scroll range of exactly zero means that the
  // panel's content fits.
  EXPECT_EQ(panel->ScrollMax.y, 0.0f);
  // The list's lower edge must meet the panel's inner edge less its padding: ending higher would
  // leave unused space, ending lower would run into the padding.
  EXPECT_NEAR(list->Pos.y + list->Size.y, panel->InnerRect.Max.y - panel->WindowPadding.y, 0.5f);
}

TEST_F(HeadlessFrames, EveryFontDrawsTheEllipsisOfTheConnectingTexts) {
  const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
  ASSERT_EQ(fonts.Size, 4);
  for (ImFont* font : fonts) {
    // The lookup without fallback returns null for a missing character, where FindGlyph would
    // return a substitute and hide the gap. U+2026 is the ellipsis.
    const ImFontGlyph* glyph = font->FindGlyphNoFallback(0x2026);
    ASSERT_NE(glyph, nullptr);
    EXPECT_GT(glyph->AdvanceX, 0.0f);
    EXPECT_NE(glyph, font->FindGlyphNoFallback(static_cast<ImWchar>('?')));
  }
}

}  // namespace
}  // namespace kestrune_client_gui
