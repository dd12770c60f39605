// Characters beyond U+FFFF on every road into the window's five text fields: typed (through the
// character callback the window installs), pasted (through the clipboard reader it installs) and
// seeded from the first snapshot. Dear ImGui here would hold each as U+FFFD and send that; they
// are left out, the person is told once, and a U+FFFD the person typed or pasted is kept.

#include "field_characters.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "window_frames.h"

namespace kestrune_client_gui {
namespace {

using kestrune_client::GuiCommand;
using kestrune_client::GuiSnapshot;

constexpr const char* kEmoji = "\xF0\x9F\x98\x80";  // U+1F600
constexpr unsigned int kEmojiCodepoint = 0x1F600;
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

TEST(FieldCharacters, LeavesOutWhatTheToolkitWouldReadAsAReplacementCharacter) {
  struct Case {
    std::string text;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {"Ann", "Ann"},
      {std::string("A") + kEmoji + "nn" + kEmoji, "Ann"},
      {"\xF0\x90\x80\x80|\xEF\xBF\xBF", "|\xEF\xBF\xBF"},  // U+10000 out, U+FFFF in
      {"Caf\xC3\xA9 \xE2\x86\x92 \xE6\x97\xA5", "Caf\xC3\xA9 \xE2\x86\x92 \xE6\x97\xA5"},
      {std::string("a") + kReplacement + "b", std::string("a") + kReplacement + "b"},
      {"\xEE\x80\x80", "\xEE\x80\x80"},  // private use is held as it is
      // Not UTF-8: a stray byte, an overlong form, a surrogate, a sequence cut short at the end.
      {"a\xFF|", "a|"},
      {"\xC0\x80|", "|"},
      {"\xED\xA0\x80|", "|"},
      {"ab\xF0\x9F", "ab"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(leave_out_characters_fields_cannot_hold(text), c.kept != c.text) << c.text;
    EXPECT_EQ(text, c.kept);
  }
}

GuiCommand text(std::string text) { return GuiCommand{GuiCommand::Text{std::move(text)}}; }
GuiCommand connect(std::string server, std::string slot, std::optional<std::string> password) {
  return GuiCommand{GuiCommand::ConnectTo{std::move(server), std::move(slot), std::move(password)}};
}

class FieldCharacterRoads : public WindowFrames {
 protected:
  // The window's first frame after its first snapshot, which seeds the Server and Slot fields.
  void start(GuiSnapshot first) {
    publish(std::move(first));
    frame();
  }

  ImGuiID top_panel_item(const char* label) { return in(window_id("top-panel"), label); }
  ImGuiID bottom_row_item(const char* row, const char* label) {
    return in(in(window_id("bottom-panel"), row), label);
  }

  static void type(std::string_view ascii) {
    for (char c : ascii) typed_character_callback(nullptr, static_cast<unsigned char>(c));
  }
  void paste(const std::string& clipboard) {
    ImGui::SetClipboardText(clipboard.c_str());
    press(kVKey, /*ctrl=*/true);
  }
};

TEST_F(FieldCharacterRoads, AnEmojiTypedInChatIsLeftOutOfTheMessageAndToldOnce) {
  start(GuiSnapshot{});
  focus(bottom_row_item("chat", "##field"));
  // One poll's worth, as an input method commits several characters at once.
  type("h");
  typed_character_callback(nullptr, kEmojiCodepoint);
  type("i");
  frame();
  EXPECT_EQ(app_.chat_edit, "hi");
  EXPECT_EQ(app_.notice, kCharactersLeftOutNotice);

  app_.notice.reset();
  frame();
  frame();
  EXPECT_FALSE(app_.notice);  // once for the refusal, not on every frame

  press(kEnterKey);
  EXPECT_EQ(received(), std::vector<GuiCommand>{text("say hi")});
}

TEST_F(FieldCharacterRoads, EveryFieldLeavesOutATypedOrPastedEmojiAndSendsWhatItShows) {
  struct Field {
    const char* name;
    ImGuiID field;
    std::string GuiApp::*edit;
    ImGuiID send;
    GuiCommand expected;  // after "ab" was entered with an emoji between the two letters
  };
  start(GuiSnapshot{});
  const std::string server = kDefaultServer;
  const std::vector<Field> fields = {
      {"Server", top_panel_item("##server"), &GuiApp::server_edit, top_panel_item("Connect"),
       connect("ab", "Ann", std::nullopt)},
      {"Slot", top_panel_item("##slot"), &GuiApp::slot_edit, top_panel_item("Connect"),
       connect(server, "ab", std::nullopt)},
      {"Password", top_panel_item("##password"), &GuiApp::password_edit, top_panel_item("Connect"),
       connect(server, "Ann", "ab")},
      {"Chat", bottom_row_item("chat", "##field"), &GuiApp::chat_edit,
       bottom_row_item("chat", "Send"), text("say ab")},
      {"Command", bottom_row_item("command", "##field"), &GuiApp::command_edit,
       bottom_row_item("command", "Run"), text("ab")},
  };
  for (bool pasted : {false, true}) {
    for (const auto& f : fields) {
      SCOPED_TRACE(std::string(f.name) + (pasted ? ", pasted" : ", typed"));
      app_.server_edit = server;
      app_.slot_edit = "Ann";
      app_.password_edit.clear();
      app_.notice.reset();
      focus(f.field);  // selects what the field holds, so the entry replaces it
      if (pasted) {
        paste(std::string("a") + kEmoji + "b");
      } else {
        type("a");
        typed_character_callback(nullptr, kEmojiCodepoint);
        type("b");
        frame();
      }
      EXPECT_EQ(app_.*f.edit, "ab");
      EXPECT_EQ(app_.notice, kCharactersLeftOutNotice);
      click(f.send);
      EXPECT_EQ(received(), std::vector<GuiCommand>{f.expected});
    }
  }
}

TEST_F(FieldCharacterRoads, ASeededServerAndSlotWithAnEmojiAreConnectedToAsTheyAreShown) {
  GuiSnapshot snapshot;  // as the run profile may name them
  snapshot.server = std::string("ws://h") + kEmoji + "ost:1";
  snapshot.slot = std::string("A") + kEmoji + "nn";
  start(snapshot);
  EXPECT_EQ(app_.server_edit, "ws://host:1");
  EXPECT_EQ(app_.slot_edit, "Ann");
  EXPECT_EQ(app_.notice, kCharactersLeftOutNotice);
  app_.notice.reset();
  frame();
  EXPECT_FALSE(app_.notice);

  // Edited at their ends, where the toolkit would have rebuilt the whole text.
  focus(top_panel_item("##server"));
  press(kEndKey);
  type("0");
  frame();
  focus(top_panel_item("##slot"));
  press(kEndKey);
  type("x");
  frame();
  click(top_panel_item("Connect"));
  EXPECT_EQ(received(), std::vector<GuiCommand>{connect("ws://host:10", "Annx", std::nullopt)});
}

TEST_F(FieldCharacterRoads, AReplacementCharacterThePersonEntersIsSentAsEntered) {
  const std::vector<std::pair<const char*, std::function<void()>>> roads = {
      {"typed", [] { typed_character_callback(nullptr, 0xFFFD); }},
      {"queued by the toolkit's own road", [] { ImGui::GetIO().AddInputCharacter(0xFFFD); }},
      {"pasted", [this] { paste(kReplacement); }},
  };
  start(GuiSnapshot{});
  for (const auto& [road, enter] : roads) {
    SCOPED_TRACE(road);
    focus(bottom_row_item("chat", "##field"));
    type("a");
    frame();
    enter();
    frame();
    type("b");
    frame();
    press(kEnterKey);
    EXPECT_EQ(received(), std::vector<GuiCommand>{text(std::string("say a") + kReplacement + "b")});
    EXPECT_FALSE(app_.notice);
  }
}

}  // namespace
}  // namespace kestrune_client_gui
