/*
 * Checks the plain functions that turn an activity entry into a drawn line, and typed chat or
 * command text into either a GuiCommand or a refusal message. They are called directly with
 * values, so no window, channel or worker takes part. Each test is one table or short list of
 * inputs, and failures print the input or expected text to identify the row.
 */
#include "kestrune_client_gui/activity_view.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrune_client_gui {
namespace {

using kestrune_client::ActivityEntry;
using kestrune_client::ActivityKind;
using kestrune_client::GuiCommand;
using kestrune_client::ItemClass;

// The kind picks prefix and default colour; an item class replaces the colour only for some kinds.
// A Useful location check turns from {122, 184, 232} to {109, 139, 232}, while a Trap message, a
// Progression parked delivery and a Progression error keep the colour of their kind.
TEST(ActivityLine, GlyphColourAndStyleByKindWithClassColourWhereItApplies) {
  struct Case {
    ActivityKind kind;
    std::optional<ItemClass> item_class;
    ActivityLineLook look;
  };
  using enum ActivityKind;
  using enum ItemClass;
  const std::vector<Case> cases = {
      {Message, std::nullopt, {" text", {212, 208, 200}, false}},
      {Message, Trap, {" text", {212, 208, 200}, false}},
      {Command, std::nullopt, {"> text", {138, 134, 128}, true}},
      {CommandResult, std::nullopt, {" text", {138, 134, 128}, true}},
      {LocationCheck, std::nullopt, {"+ text", {122, 184, 232}, false}},
      {LocationCheck, Useful, {"+ text", {109, 139, 232}, false}},
      {ReceivedItem, std::nullopt, {"-> text", {201, 166, 232}, false}},
      {ReceivedItem, Progression, {"-> text", {175, 153, 239}, false}},
      {ReceivedItem, Useful, {"-> text", {109, 139, 232}, false}},
      {ReceivedItem, Trap, {"-> text", {250, 128, 114}, false}},
      {ReceivedItem, Filler, {"-> text", {0, 238, 238}, false}},
      {StorageDelivery, Filler, {"-> text", {0, 238, 238}, false}},
      {ParkedDelivery, Progression, {"|| text", {221, 181, 79}, false}},
      {Error, Progression, {"! text", {224, 108, 108}, false}},
      {Hint, std::nullopt, {"? text", {176, 140, 216}, false}},
  };
  for (const auto& c : cases) {
    ActivityEntry entry;
    entry.kind = c.kind;
    entry.text = "text";
    entry.item_class = c.item_class;
    EXPECT_EQ(activity_line_look(entry), c.look) << c.look.text;
  }
}

// Trimming comes before the "say " prefix, so the outer spaces and the newline never reach the
// worker.
TEST(ChatField, SendsTheTrimmedMessageOrRefusesABlankOne) {
  auto sent = build_chat_action("  hello there \n");
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, (GuiCommand{GuiCommand::Text{"say hello there"}}));
  // U+3000, the ideographic space, counts as blank too, so trimming by ASCII whitespace alone
  // would fail here.
  for (const char* blank : {"", "   ", "\t\u3000"}) {
    auto refused = build_chat_action(blank);
    ASSERT_FALSE(refused) << blank;
    EXPECT_EQ(refused.error(), "Enter a chat message.");
  }
}

// The guard looks at the first word after leading "!" marks and spaces: if it is exactly "retry",
// the word CONFIRM must follow. Thus "! retry 4" is refused, while "retrying 4" is another word
// and passes. Only the outer whitespace is removed; the run of spaces and the tab inside "retry
// 4\tCONFIRM" stay.
TEST(CommandField, RetryNeedsConfirmAndEverythingElseIsSentAsTyped) {
  const std::string retry_error =
      "Recovery command requires retry INDEX CONFIRM; the effect may already have happened.";
  struct Case {
    std::string typed;
    std::optional<std::string> sent;  // absent: refused with `error`
    std::string error;
  };
  const std::vector<Case> cases = {
      {"retry 4 CONFIRM", "retry 4 CONFIRM", ""},
      {"  retry   4\tCONFIRM  ", "retry   4\tCONFIRM", ""},
      {"retry 4", std::nullopt, retry_error},
      {"retry", std::nullopt, retry_error},
      {"retry CONFIRM", "retry CONFIRM", ""},  // the worker judges the word count
      {"retry 4 confirm", std::nullopt, retry_error},
      {"!retry 4 CONFIRM", "!retry 4 CONFIRM", ""},
      {"!!retry 4", std::nullopt, retry_error},
      {"! retry 4", std::nullopt, retry_error},
      {"!retry", std::nullopt, retry_error},
      {"Retry 4", "Retry 4", ""},  // the check is case-sensitive
      {"retrying 4", "retrying 4", ""},
      {"status", "status", ""},
      {"!!!", "!!!", ""},
      {"", std::nullopt, "Enter a client command."},
      {" \t ", std::nullopt, "Enter a client command."},
  };
  for (const auto& c : cases) {
    GuiAction action = build_command_action(c.typed);
    if (c.sent) {
      // Stops the test before an action holding an error is dereferenced.
      ASSERT_TRUE(action) << c.typed;
      EXPECT_EQ(*action, (GuiCommand{GuiCommand::Text{*c.sent}})) << c.typed;
    } else {
      ASSERT_FALSE(action) << c.typed;
      EXPECT_EQ(action.error(), c.error) << c.typed;
    }
  }
}

}  // namespace
}  // namespace kestrune_client_gui
