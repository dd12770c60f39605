// Every fixed text of the window, walked code point by code point: each one must have a glyph of
// its own in every font size, so that none is drawn with the fallback glyph.

#include "kestrune_client_gui/window_fonts.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "kestrune_client_gui/activity_view.h"
#include "kestrune_client_gui/connection_controls.h"
#include "kestrune_client_gui/gui_app.h"
#include "kestrune_client_gui/parked_recovery.h"
#include "kestrune_client_gui/session_view.h"
#include "kestrune_client_gui/window_texts.h"

namespace kestrune_client_gui {
namespace {

using kestrune_client::ConnectionState;
using kestrune_client::DeliveryReadiness;
using kestrune_client::GuiSnapshot;

// An action that succeeds adds nothing, so only refusal texts are collected.
void add_refusal(std::vector<std::string>& texts, const GuiAction& action) {
  if (!action) texts.push_back(action.error());
}

// The panels' own texts and every text the view functions compose around the snapshot's values.
std::vector<std::string> fixed_texts() {
  std::vector<std::string> texts(panel_texts().begin(), panel_texts().end());
  texts.push_back(kWindowHeading);
  texts.push_back(kDefaultServer);
  texts.push_back(kWorkerUnavailableNotice);
  // Written out here because the version line comes from the worker and no view function composes
  // it.
  texts.push_back("Kestrune 0.1.0 \u00b7 Zolvin 2");  // the worker's version line

  using enum ConnectionState;
  using enum DeliveryReadiness;
  // Two stale states, four connection states and seven delivery states give 56 combinations, so a
  // text that depends on a particular mix is reached as well. Repeated texts do no harm.
  for (bool stale : {false, true}) {
    for (ConnectionState ap : {Disconnected, Connecting, Authenticated, Reconnecting}) {
      for (DeliveryReadiness delivery : {NotArmed, WaitingForGameplay, InitializingInventory, Ready,
                                         CommandPending, Blocked, Parked}) {
        GuiSnapshot snapshot;
        snapshot.stale = stale;
        snapshot.ap = ap;
        snapshot.delivery = delivery;
        // An error has to be present, or connection_error_line would have no text to give.
        snapshot.connection_error = "refused";
        texts.push_back(status_line(snapshot));
        if (auto line = connection_error_line(snapshot)) texts.push_back(*line);
        for (const auto& label : connection_summary_labels(snapshot)) texts.push_back(label);
      }
    }
  }

  // One snapshot is built up step by step, and the note is taken after each step because each
  // state can give another text. The order matters: later steps rely on fields set earlier.
  GuiSnapshot snapshot;
  auto add_note = [&] {
    if (auto note = tracker_note(snapshot)) texts.push_back(*note);
  };
  add_note();
  // Counts without a tracker move the note from waiting for metadata to reachability unavailable.
  snapshot.locations = kestrune_client::CheckCounts{1, 3};
  add_note();
  // With an empty region list nothing is in logic, and 1 of 3 checked leaves checks open. Together
  // with the ready and authenticated state below, this brings out the questlines note.
  snapshot.tracker = kestrune_client::TrackerView{{}, {"a hint"}, 2, std::nullopt};
  snapshot.gameplay_ready = true;
  snapshot.ap = Authenticated;
  add_note();
  snapshot.stale = true;
  add_note();
  snapshot.observer_only = true;
  add_note();
  for (const auto& label : connection_summary_labels(snapshot)) texts.push_back(label);
  // Observer mode is switched off again before the remaining texts are collected. The summary can
  // be dereferenced because the counts were set above.
  snapshot.observer_only = false;
  texts.push_back(*tracker_summary_text(snapshot));
  for (const auto& line : hint_lines(snapshot)) texts.push_back(line);
  texts.push_back(receive_cursor_label(snapshot));
  texts.push_back(ledger_label(snapshot.ledger));

  // The first region gives the in-logic and quest texts, and the empty one gives the note for no
  // remaining checks.
  const kestrune_client::TrackerRegion region{"Cave", 1, 4, {"A"}, {"Q"}, std::nullopt};
  const kestrune_client::TrackerRegion empty{"Lake", 0, 2, {}, {}, std::nullopt};
  for (bool observer : {false, true}) {
    for (const auto& shown : {region, empty}) {
      texts.push_back(region_header(shown, observer));
      RegionBody body = tracker_region_body(shown, observer);
      texts.insert(texts.end(), body.lines.begin(), body.lines.end());
      if (body.note) texts.push_back(*body.note);
    }
  }
  // A row without a region yields the title "Other (1)", whose name comes from the code and not
  // from the data.
  texts.push_back(location_group_title(group_by_region({{"Shrine", std::nullopt}}).front()));
  texts.push_back(parked_row_label({3, "received:3", "Rejected"}));

  // Walks the kinds by number from 0 to Hint, so a kind added after Hint is reached only if this
  // bound is changed. The entry's own text is empty, which leaves just what the view adds.
  for (int kind = 0; kind <= static_cast<int>(kestrune_client::ActivityKind::Hint); ++kind) {
    kestrune_client::ActivityEntry entry;
    entry.kind = static_cast<kestrune_client::ActivityKind>(kind);
    texts.push_back(activity_line_look(entry).text);
  }
  add_refusal(texts, build_chat_action(""));
  add_refusal(texts, build_command_action(""));
  add_refusal(texts, build_command_action("retry 1"));
  add_refusal(texts, build_connect_action("", "", ""));
  add_refusal(texts, build_connect_action("ws://host", "", ""));
  GuiSnapshot observer;
  observer.observer_only = true;
  // These four calls give the four retry refusals in the order of the checks: observer, nothing
  // selected, risk not accepted, and an index that is not parked because the snapshot is empty.
  add_refusal(texts, build_retry_action(1, true, observer));
  add_refusal(texts, build_retry_action(std::nullopt, true, GuiSnapshot{}));
  add_refusal(texts, build_retry_action(1, false, GuiSnapshot{}));
  add_refusal(texts, build_retry_action(1, true, GuiSnapshot{}));
  return texts;
}

// Loads the window's fonts into a fresh context. No frame is run, since the tests only look up
// glyphs.
class WindowFonts : public ::testing::Test {
 protected:
  WindowFonts() {
    ImGui::CreateContext();
    load_window_fonts(ImGui::GetIO());
  }
  ~WindowFonts() override { ImGui::DestroyContext(); }

  // Reads from the current ImGui context, so the reference is valid only until the fixture
  // destroys it.
  const ImVector<ImFont*>& fonts() const { return ImGui::GetIO().Fonts->Fonts; }
};

TEST_F(WindowFonts, EveryCodePointOfTheFixedTextsHasAGlyphInEverySize) {
  // Asserted first, because with no fonts the loops below would check nothing and still pass.
  ASSERT_EQ(fonts().Size, 3);
  const std::vector<std::string> texts = fixed_texts();
  bool walked_non_ascii = false;
  for (const std::string& text : texts) {
    const char* at = text.c_str();
    const char* end = at + text.size();
    while (at < end) {
      unsigned int codepoint = 0;
      // Returns the number of bytes read, which moves the position on by a whole character: one
      // byte for "x", two for "·" and three for "…".
      at += ImTextCharFromUtf8(&codepoint, at, end);
      walked_non_ascii |= codepoint > 0x7F;
      for (int font = 0; font < fonts().Size; ++font) {
        // Null means that the font has no glyph of its own for this character and would draw the
        // fallback.
        EXPECT_NE(fonts()[font]->FindGlyphNoFallback(static_cast<ImWchar>(codepoint)), nullptr)
            << "U+" << std::hex << codepoint << " in font " << font << " of \"" << text << "\"";
      }
    }
  }
  // Guards the test itself: if the collected texts were plain ASCII, it would pass without having
  // tried the characters most likely to be missing.
  EXPECT_TRUE(walked_non_ascii);  // "·" and "…" are among the texts
}

// Having a glyph is not enough, since a filled box would pass the test above. This one checks its
// shape and place against the letter "x" of the same font.
TEST_F(WindowFonts, TheMiddleDotIsADotAndNotABlockInEverySize) {
  for (ImFont* font : fonts()) {
    const ImFontGlyph* dot = font->FindGlyphNoFallback(0x00B7);
    const ImFontGlyph* letter = font->FindGlyphNoFallback(static_cast<ImWchar>('x'));
    ASSERT_NE(dot, nullptr);
    ASSERT_NE(letter, nullptr);
    // The dot must be less than half as tall as the letter: if "x" is 8 pixels high, it must stay
    // below 4.
    EXPECT_LT(dot->Y1 - dot->Y0, (letter->Y1 - letter->Y0) / 2.0f);
    // Level with the middle of a lower-case letter.
    const float dot_middle = (dot->Y0 + dot->Y1) / 2.0f;
    // ImGui's y grows downwards, so Y0 is the top edge and Y1 the bottom, and the dot's middle
    // must lie between those of the letter.
    EXPECT_GT(dot_middle, letter->Y0);
    EXPECT_LT(dot_middle, letter->Y1);
    EXPECT_NEAR(dot->AdvanceX, letter->AdvanceX, 0.01f);  // the font is monospace
  }
}

}  // namespace
}  // namespace kestrune_client_gui
