// Texts the window shows, walked code point by code point: each one must have a glyph of its own
// in every font, so that none is drawn with the fallback glyph "?". The CJK samples are checked
// with the fonts that fontconfig finds on this machine.

#include "kestrune_client_gui/window_fonts.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cjk_common_sets.h"
#include "fault_env/fault_env.h"
#include "kestrune_client_gui/activity_view.h"
#include "kestrune_client_gui/connection_controls.h"
#include "kestrune_client_gui/gui_app.h"
#include "kestrune_client_gui/parked_recovery.h"
#include "kestrune_client_gui/session_view.h"
#include "kestrune_client_gui/window_texts.h"
#include "window_glyph_ranges.h"

namespace kestrune_client_gui {
namespace {

using kestrune_client::ConnectionState;
using kestrune_client::DeliveryReadiness;
using kestrune_client::GuiSnapshot;

// The tests gather texts, decode them into code points and look each one up in the window's fonts
// without allowing a fallback. The fixed texts come from calling the real view functions over many
// snapshots, and this helper adds the error text of an action that was refused, ignoring one that
// was accepted. The fixture gives each test a fresh ImGui context whose atlas has no fonts until
// the test calls load_window_fonts, so that call must come before any lookup. Other tests cover
// how CJK fonts are found, read and left out, and the character sets prepared for them.
void add_refusal(std::vector<std::string>& texts, const GuiAction& action) {
  if (!action) texts.push_back(action.error());
}

// The panels' own texts and every text the view functions compose around the snapshot's values.
std::vector<std::string> fixed_texts() {
  std::vector<std::string> texts(panel_texts().begin(), panel_texts().end());
  texts.push_back(kWindowHeading);
  texts.push_back(kDefaultServer);
  texts.push_back(kWorkerUnavailableNotice);
  texts.push_back("Kestrune 0.1.0 \u00b7 Zolvin 2");  // the worker's version line

  using enum ConnectionState;
  using enum DeliveryReadiness;
  // The loops run through 2 × 4 × 7 = 56 combinations, including ones that would hardly occur
  // together, so no wording depends on someone having thought of its state. Repeated texts do no
  // harm, since they are merely checked again.
  for (bool stale : {false, true}) {
    for (ConnectionState ap : {Disconnected, Connecting, Authenticated, Reconnecting}) {
      for (DeliveryReadiness delivery : {NotArmed, WaitingForGameplay, InitializingInventory, Ready,
                                         CommandPending, Blocked, Parked}) {
        GuiSnapshot snapshot;
        snapshot.stale = stale;
        snapshot.ap = ap;
        snapshot.delivery = delivery;
        // A reason has to be present for the connection error line to have something to report.
        snapshot.connection_error = "refused";
        texts.push_back(status_line(snapshot));
        if (auto line = connection_error_line(snapshot)) texts.push_back(*line);
        for (const auto& label : connection_summary_labels(snapshot)) texts.push_back(label);
      }
    }
  }

  GuiSnapshot snapshot;
  // The lambda reads `snapshot` by reference, so each call below composes the note for the state
  // built up so far. The order of the assignments decides which notes are collected: moving one
  // changes the states that are seen.
  auto add_note = [&] {
    if (auto note = tracker_note(snapshot)) texts.push_back(*note);
  };
  add_note();
  snapshot.locations = kestrune_client::CheckCounts{1, 3};
  add_note();
  snapshot.tracker = kestrune_client::TrackerView{{}, {"a hint"}, 2, std::nullopt};
  snapshot.gameplay_ready = true;
  snapshot.ap = Authenticated;
  add_note();
  snapshot.stale = true;
  add_note();
  snapshot.observer_only = true;
  add_note();
  for (const auto& label : connection_summary_labels(snapshot)) texts.push_back(label);
  // The flag is cleared again so that the summary, the hints and the labels below are composed for
  // a session that is not observer-only.
  snapshot.observer_only = false;
  // The result is dereferenced without a test, which relies on the tracker and the counts having
  // been set above.
  texts.push_back(*tracker_summary_text(snapshot));
  for (const auto& line : hint_lines(snapshot)) texts.push_back(line);
  texts.push_back(receive_cursor_label(snapshot));
  texts.push_back(ledger_label(snapshot.ledger));

  const kestrune_client::TrackerRegion region{"Cave", 1, 4, {"A"}, {"Q"}, std::nullopt};
  const kestrune_client::TrackerRegion empty{"Lake", 0, 2, {}, {}, std::nullopt};
  for (bool observer : {false, true}) {
    // One region has entries in both of its lists and the other has none, so each is composed with
    // and without content, for an observer and for a player.
    for (const auto& shown : {region, empty}) {
      texts.push_back(region_header(shown, observer));
      RegionBody body = tracker_region_body(shown, observer);
      texts.insert(texts.end(), body.lines.begin(), body.lines.end());
      if (body.note) texts.push_back(*body.note);
    }
  }
  // A location without a region gives the title used for that group. The temporary groups live
  // until the end of the statement, long enough for front() to be read.
  texts.push_back(location_group_title(group_by_region({{"Shrine", std::nullopt}}).front()));
  texts.push_back(parked_row_label({3, "received:3", "Rejected"}));

  // The casts run from 0 to Hint, so a kind declared after Hint would not be reached until this
  // bound is changed.
  for (int kind = 0; kind <= static_cast<int>(kestrune_client::ActivityKind::Hint); ++kind) {
    kestrune_client::ActivityEntry entry;
    entry.kind = static_cast<kestrune_client::ActivityKind>(kind);
    texts.push_back(activity_line_look(entry).text);
  }
  // The arguments from here on are chosen to be refused: empty texts, a missing server or slot, an
  // observer, no selection, or a snapshot that is not ready for a retry. An argument that came to
  // be accepted would silently add no text.
  add_refusal(texts, build_chat_action(""));
  add_refusal(texts, build_command_action(""));
  add_refusal(texts, build_command_action("retry 1"));
  add_refusal(texts, build_connect_action("", "", ""));
  add_refusal(texts, build_connect_action("ws://host", "", ""));
  GuiSnapshot observer;
  observer.observer_only = true;
  add_refusal(texts, build_retry_action(1, true, observer));
  add_refusal(texts, build_retry_action(std::nullopt, true, GuiSnapshot{}));
  add_refusal(texts, build_retry_action(1, false, GuiSnapshot{}));
  add_refusal(texts, build_retry_action(1, true, GuiSnapshot{}));
  return texts;
}

// What players write: the chat line of the bug report, item and player names of other games with
// accents, dashes and quotes, and symbols that turn up in names and chat.
const std::vector<std::string> kPlayerTexts = {
    "Caf\u00e9 \u2014 na\u00efve \u201cquotes\u201d \u2192 \u2713 "
    "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac "
    "\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430",
    "Pok\u00e9 Flute",
    "Master Sword \u2013 Lv. 2",
    "Zo\u00eb\u2019s \u2018Lucky\u2019 Charm",
    "\u00abOcarina of Time\u00bb \u2026 \u201eSong of Storms\u201c",
    "\u0141ukasz from \u0141\u00f3d\u017a",
    "Nguy\u1ec5n \u0110\u1eb7ng",
    "\u00de\u00f3rr \u00c6r\u00f8sk\u00f8bing \u0218tefan \u011eaz\u0131",
    "Dvo\u0159\u00e1k \u00d1and\u00fa",
    "\u0410\u043b\u0451\u043d\u0430 \u0421\u0432\u0435\u0442\u043b\u0430\u043d\u0430",
    "\u03a3\u03c9\u03ba\u03c1\u03ac\u03c4\u03b7\u03c2",
    "\u2605 Star \u2665 Heart \u25c6 Gem \u2714 \u2192 \u21d2 \u2260 \u2264 \u20ac 5 \u2122",
};

// One sample of each CJK script, with its punctuation: the end of the bug report's chat line,
// game titles, names and a little chat.
struct CjkSample {
  CjkScript script;
  std::string text;
};
const std::vector<CjkSample> kCjkSamples = {
    {CjkScript::Japanese, "\u65e5\u672c\u8a9e"},
    {CjkScript::Japanese,
     "\u30bc\u30eb\u30c0\u306e\u4f1d\u8aac\u3001\u300e\u6642\u306e\u30aa\u30ab\u30ea\u30ca"
     "\u300f\u3002\u30dd\u30b1\u30e2\u30f3\uff01"},
    {CjkScript::SimplifiedChinese,
     "\u585e\u5c14\u8fbe\u4f20\u8bf4\uff1a\u4f60\u597d\uff0c\u8c22\u8c22\uff1f"},
    {CjkScript::TraditionalChinese,
     "\u85a9\u723e\u9054\u50b3\u8aaa\uff1a\u570b\u8a9e\u3001\u81fa\u7063"},
    {CjkScript::Korean, "\ud55c\uad6d\uc5b4"},
    {CjkScript::Korean,
     "\uc824\ub2e4\uc758 \uc804\uc124 \u314b\u314b \uac10\uc0ac\ud569\ub2c8\ub2e4"},
};

// A font package from scripts/debian-packages.txt, recognised by its font file: while it is
// installed, fontconfig must find a font for every CJK script, so the check cannot be skipped.
constexpr const char* kTestCjkPackage = "fonts-wqy-microhei";
constexpr const char* kTestCjkFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Texts are walked by character and not by byte, because a font is asked for code points.
std::vector<char32_t> code_points(const std::string& text) {
  std::vector<char32_t> points;
  const char* at = text.c_str();
  const char* end = at + text.size();
  while (at < end) {
    unsigned int codepoint = 0;
    at += ImTextCharFromUtf8(&codepoint, at, end);
    points.push_back(codepoint);
  }
  return points;
}

class WindowFonts : public ::testing::Test {
 protected:
  WindowFonts() { ImGui::CreateContext(); }
  ~WindowFonts() override { ImGui::DestroyContext(); }

  // The reference leads straight into the current context's atlas, so it shows the fonts of the
  // latest load and is empty before the first.
  const ImVector<ImFont*>& fonts() const { return ImGui::GetIO().Fonts->Fonts; }

  // Every code point of `text` has a glyph of its own in each of the four fonts.
  void expect_own_glyphs(const std::string& text) {
    // A failed ASSERT leaves only this helper; the calling test goes on with its next text.
    ASSERT_EQ(fonts().Size, 4);
    for (char32_t codepoint : code_points(text)) {
      for (int font = 0; font < fonts().Size; ++font) {
        // FindGlyph would return the fallback glyph for a missing character and could never fail
        // here. The cast narrows to ImWchar, which is 16 bits wide by default; the player and CJK
        // samples all lie below U+10000 and pass through unchanged.
        EXPECT_NE(fonts()[font]->FindGlyphNoFallback(static_cast<ImWchar>(codepoint)), nullptr)
            << "U+" << std::hex << static_cast<unsigned>(codepoint) << " in font " << font
            << " of \"" << text << "\"";
      }
    }
  }
};

TEST_F(WindowFonts, EveryCodePointOfTheFixedAndThePlayersTextsHasAGlyphInEveryFont) {
  load_window_fonts(ImGui::GetIO(), {});
  for (const std::string& text : fixed_texts()) expect_own_glyphs(text);
  for (const std::string& text : kPlayerTexts) expect_own_glyphs(text);
}

TEST_F(WindowFonts, WithoutACjkFontCjkCharactersFallBackToTheQuestionMark) {
  load_window_fonts(ImGui::GetIO(), {});
  for (ImFont* font : fonts()) {
    EXPECT_EQ(font->FallbackChar, static_cast<ImWchar>('?'));
    for (const CjkSample& sample : kCjkSamples) {
      for (char32_t codepoint : code_points(sample.text)) {
        // The Korean sample contains spaces, which the window's own fonts do have a glyph for.
        if (codepoint == ' ') continue;
        // The two lookups belong together: the first shows that the character has no glyph, the
        // second that drawing it gives the fallback.
        EXPECT_EQ(font->FindGlyphNoFallback(static_cast<ImWchar>(codepoint)), nullptr);
        EXPECT_EQ(font->FindGlyph(static_cast<ImWchar>(codepoint)), font->FallbackGlyph);
      }
    }
  }
}

TEST_F(WindowFonts, MonospaceLinesKeepOneAdvanceForEveryCharacterOfTheirOwnFace) {
  load_window_fonts(ImGui::GetIO(), {});
  const ImFont& monospace = *fonts()[kMonospaceFont];
  // The digit's advance is the reference for the characters below, picked from narrow ones such as
  // "i" and "|" to wide ones such as "W" and "M".
  const float advance = monospace.FindGlyphNoFallback(static_cast<ImWchar>('0'))->AdvanceX;
  for (char c : std::string_view("iW .|>-!_mM")) {
    EXPECT_FLOAT_EQ(monospace.FindGlyphNoFallback(static_cast<ImWchar>(c))->AdvanceX, advance) << c;
  }
  const ImFont& body = *fonts()[kBodyFont];
  // The body font must differ between "i" and "W", which shows that the equal advances above
  // belong to the monospace face and not to every font that was loaded.
  EXPECT_LT(body.FindGlyphNoFallback(static_cast<ImWchar>('i'))->AdvanceX,
            body.FindGlyphNoFallback(static_cast<ImWchar>('W'))->AdvanceX);
}

// One font can serve several scripts, so the script is searched for in each font's own list. With
// no fonts the answer is false.
bool has_font_for(const std::vector<CjkFont>& fonts, CjkScript script) {
  return std::any_of(fonts.begin(), fonts.end(), [&](const CjkFont& font) {
    return std::find(font.scripts.begin(), font.scripts.end(), script) != font.scripts.end();
  });
}

TEST_F(WindowFonts, TheSystemsCjkFontsDrawEveryCjkSampleInEveryFontWithinTheAtlasBound) {
  const std::vector<CjkFont> found = find_cjk_fonts(tide_link::posix_env()).fonts;
  const bool package_installed = std::filesystem::exists(kTestCjkFontFile);
  std::string missing;
  for (const CjkScriptInfo& script : cjk_scripts()) {
    const bool has_font = has_font_for(found, script.script);
    if (has_font) continue;
    // This fails only when a script has no font although the test package's file is present.
    // Without that file, a missing script is just noted for the skip message.
    EXPECT_FALSE(package_installed) << "fontconfig found no font for " << script.name
                                    << " although " << kTestCjkPackage << " is installed";
    if (!missing.empty()) missing += ", ";
    missing += script.name;
  }

  load_window_fonts(ImGui::GetIO(), found);
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  // The atlas holds all four fonts in one texture, so CJK glyphs at every size add up; the bound
  // limits each side to 4096 px.
  EXPECT_LE(atlas.TexWidth, 4096);
  EXPECT_LE(atlas.TexHeight, 4096);
  for (const CjkSample& sample : kCjkSamples) {
    if (has_font_for(found, sample.script)) expect_own_glyphs(sample.text);
  }
  expect_own_glyphs(kPlayerTexts.front());  // the CJK fonts take nothing away from DejaVu Sans
  // The skip comes last so that the samples of the scripts that do have a font, and the atlas
  // size, have already been checked.
  if (!missing.empty()) {
    GTEST_SKIP() << "no font found through fontconfig for " << missing << "; install "
                 << kTestCjkPackage << " or fonts-noto-cjk to check those samples";
  }
}

TEST_F(WindowFonts, ACjkFontThatCannotBeReadOrBuiltIsLeftOut) {
  test_support::FaultEnv env;
  // The fault is persistent, so it meets each attempt to open a file and not just the first.
  env.inject({.call = test_support::EnvCall::kOpen, .code = EACCES, .persistent = true});
  const CjkFontSearch search = find_cjk_fonts(env);
  EXPECT_TRUE(search.fonts.empty());
  // On a machine where fontconfig offers no CJK font there is nothing to leave out, and the loop
  // has no lines to check.
  for (const std::string& line : search.left_out) {
    EXPECT_NE(line.find("cannot be read"), std::string::npos) << line;
  }

  // Not a font at all: the atlas is built without it, and the window's own fonts stay whole.
  const CjkFont broken{{CjkScript::Japanese},
                       "broken.ttf",
                       0,
                       std::make_shared<const std::string>(4096, 'x'),
                       {13, 20, 11}};
  // The span views the single local `broken`, which outlives the call; its bytes are held through
  // a shared pointer.
  load_window_fonts(ImGui::GetIO(), std::span<const CjkFont>(&broken, 1));
  EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
  expect_own_glyphs(kPlayerTexts.front());
}

TEST(CjkCommonSets, EachHoldsItsWholeCountOfCharactersInItsBlock) {
  struct Case {
    const CodePointBitmap* set;
    char32_t block_first;
    char32_t block_last;
  };
  // The block limits are inclusive. The Hangul one, U+AC00 to U+D7A3, has room for 11,172
  // syllables, of which the set holds a selection.
  for (const Case& c :
       {Case{&kSimplifiedChineseCommon, 0x4E00, 0x9FFF},
        Case{&kTraditionalChineseCommon, 0x4E00, 0x9FFF}, Case{&kHangulCommon, 0xAC00, 0xD7A3}}) {
    // The characters are counted by walking the bitmap and compared with the count stored beside
    // it, so a table whose data and count no longer agree is noticed.
    std::size_t count = 0;
    for_each_code_point(*c.set, [&](char32_t point) {
      ++count;
      EXPECT_GE(point, c.block_first);
      EXPECT_LE(point, c.block_last);
    });
    EXPECT_EQ(count, c.set->count);
  }
}

TEST_F(WindowFonts, EachFontFileIsReadOnceForAllTheScriptsItServes) {
  // No fault is injected here: the environment serves only to count the calls made through it.
  test_support::FaultEnv env;
  const std::vector<CjkFont> found = find_cjk_fonts(env).fonts;
  if (found.empty()) GTEST_SKIP() << "no CJK font found through fontconfig";
  std::vector<std::filesystem::path> files;
  for (const CjkFont& font : found) {
    // Several fonts may name the same file, so the paths are reduced to distinct ones: three fonts
    // from two files must give two opens, not three.
    if (std::find(files.begin(), files.end(), font.file) == files.end()) files.push_back(font.file);
  }
  EXPECT_EQ(env.calls(test_support::EnvCall::kOpen), files.size());
}

}  // namespace
}  // namespace kestrune_client_gui
