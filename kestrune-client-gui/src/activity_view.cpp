/*
 * Turns log entries into drawable lines and the text of two input fields into worker commands. For
 * a line, the entry's kind picks a glyph, colour and font from one table, and a second table may
 * replace the colour by item class. For input, the text is trimmed, then either wrapped as a Text
 * command or answered with a refusal. No state is kept between calls.
 */
#include "kestrune_client_gui/activity_view.h"

#include <string>

#include "kestrune_client/unicode_whitespace.h"

namespace kestrune_client_gui {

using kestrune_client::ActivityKind;
using kestrune_client::ItemClass;

namespace {

struct KindLook {
  const char* glyph;
  Rgb colour;
  bool monospace;
  // Lets the entry's item class, when it has one, override this row's colour.
  bool class_colour_applies;
};

KindLook kind_look(ActivityKind kind) {
  switch (kind) {
    case ActivityKind::Message:
      return {"", {212, 208, 200}, false, false};
    case ActivityKind::Command:
      return {">", {138, 134, 128}, true, false};
    case ActivityKind::CommandResult:
      return {"", {138, 134, 128}, true, false};
    case ActivityKind::LocationCheck:
      return {"+", {122, 184, 232}, false, true};
    case ActivityKind::ReceivedItem:
      return {"->", {201, 166, 232}, false, true};
    case ActivityKind::StorageDelivery:
      return {"->", {201, 166, 232}, false, true};
    case ActivityKind::ParkedDelivery:
      return {"||", {221, 181, 79}, false, false};
    case ActivityKind::Error:
      return {"!", {224, 108, 108}, false, false};
    case ActivityKind::Hint:
      return {"?", {176, 140, 216}, false, false};
  }
  // Reached only by a value outside the listed kinds, which then looks like a Message.
  return {"", {212, 208, 200}, false, false};
}

Rgb class_colour(ItemClass item_class) {
  switch (item_class) {
    case ItemClass::Progression:
      return {175, 153, 239};
    case ItemClass::Useful:
      return {109, 139, 232};
    case ItemClass::Trap:
      return {250, 128, 114};
    case ItemClass::Filler:
      return {0, 238, 238};
  }
  return {0, 238, 238};
}

}  // namespace

ActivityLineLook activity_line_look(const kestrune_client::ActivityEntry& entry) {
  KindLook look = kind_look(entry.kind);
  ActivityLineLook line;
  // The blank is added even when the glyph is empty, so such lines start with one space.
  line.text = std::string(look.glyph) + " " + entry.text;
  line.colour =
      look.class_colour_applies && entry.item_class ? class_colour(*entry.item_class) : look.colour;
  line.monospace = look.monospace;
  return line;
}

GuiAction build_chat_action(std::string_view chat_edit) {
  std::string_view message = kestrune_client::trim_unicode_whitespace(chat_edit);
  if (message.empty()) return tide_link::Err(std::string("Enter a chat message."));
  return kestrune_client::GuiCommand{
      kestrune_client::GuiCommand::Text{"say " + std::string(message)}};
}

GuiAction build_command_action(std::string_view command_edit) {
  std::string_view command = kestrune_client::trim_unicode_whitespace(command_edit);
  if (command.empty()) return tide_link::Err(std::string("Enter a client command."));
  // For input such as "!!" the search returns npos; capping it at the size gives an empty view,
  // where substr(npos) would throw.
  std::string_view checked =
      command.substr(std::min(command.find_first_not_of('!'), command.size()));
  auto words = kestrune_client::split_unicode_whitespace(checked);
  // "!retry 4" is refused and "!retry 4 CONFIRM" passes; the comparison is case-sensitive. The
  // empty test must come first, as front() needs an element.
  if (!words.empty() && words.front() == "retry" && words.back() != "CONFIRM") {
    return tide_link::Err(std::string(
        "Recovery command requires retry INDEX CONFIRM; the effect may already have happened."));
  }
  // Sends the trimmed text with its leading "!", not the stripped copy used for the check.
  return kestrune_client::GuiCommand{kestrune_client::GuiCommand::Text{std::string(command)}};
}

}  // namespace kestrune_client_gui
