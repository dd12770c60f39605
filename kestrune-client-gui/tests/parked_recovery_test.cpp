/*
 * Checks how a parked effect is chosen, confirmed and sent for retry. The first test calls
 * build_retry_action directly and compares either the command or the refusal text. The fixture
 * tests go through the app's state instead: select_parked_row sets the choice, accept_risk is the
 * confirmation, and confirm_retry queues the command, which is then read from the worker's end of
 * the channel. A choice has to come before its confirmation, because selecting a row clears the
 * confirmation.
 */
#include "kestrune_client_gui/parked_recovery.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrune_client_gui {
namespace {

using kestrune_client::GuiCommand;
using kestrune_client::GuiSnapshot;

// Item and reason are the same in each row, so a test can tell the rows apart by index only.
GuiSnapshot parked(std::vector<std::uint64_t> indices) {
  GuiSnapshot snapshot;
  for (auto index : indices) snapshot.blocked.push_back({index, "Sword", "Rejected(\"no\")"});
  return snapshot;
}

TEST(RetryAction, FirstRefusalThatAppliesOrTheRetryOfAStillParkedIndex) {
  struct Case {
    const char* name;
    bool observer;
    std::optional<std::uint64_t> selected;
    bool accept;
    std::vector<std::uint64_t> blocked;
    std::optional<std::uint64_t> retried;  // absent: refused with `error`
    std::string error;
  };
  // The rows follow the order of the checks: observer, selection, accepted risk, still parked.
  // "observer first" breaks the later rules too and must still give the observer text. Index 0 is
  // a valid choice, so an absent selection must be told from zero.
  const std::vector<Case> cases = {
      {"observer", true, 4, true, {4}, {}, "This tracker does not deliver or recover items."},
      {"observer first",
       true,
       {},
       false,
       {},
       {},
       "This tracker does not deliver or recover items."},
      {"nothing selected", false, {}, true, {4}, {}, "Select an effect to recover."},
      {"risk not accepted", false, 4, false, {4}, {}, "Confirm the duplicate delivery risk first."},
      {"gone", false, 4, true, {5, 6}, {}, "This effect is no longer available for recovery."},
      {"parked", false, 6, true, {5, 6}, 6, ""},
      {"index 0", false, 0, true, {0}, 0, ""},
  };
  for (const auto& c : cases) {
    GuiSnapshot snapshot = parked(c.blocked);
    snapshot.observer_only = c.observer;
    GuiAction action = build_retry_action(c.selected, c.accept, snapshot);
    if (c.retried) {
      ASSERT_TRUE(action) << c.name;
      EXPECT_EQ(*action, (GuiCommand{GuiCommand::RetryParked{*c.retried}})) << c.name;
    } else {
      ASSERT_FALSE(action) << c.name;
      EXPECT_EQ(action.error(), c.error) << c.name;
    }
  }
}

// `ends` must stay declared before `app`, since members are built in that order and the app takes
// over the first end. The second end stays here for reading what was sent.
struct RecoveryTest : ::testing::Test {
  RecoveryTest()
      : ends(kestrune_client::create_gui_channel(kestrune_client::kGuiCommandCapacity)),
        app(std::move(ends.first)) {}
  std::pair<kestrune_client::GuiHandle, kestrune_client::WorkerLink> ends;
  GuiApp app;
};

TEST_F(RecoveryTest, EveryNewChoiceMustBeConfirmedAgain) {
  app.snapshot = parked({2, 7});
  EXPECT_FALSE(retry_button_enabled(app));
  select_parked_row(app, 2);
  // A choice alone does not enable the button; the risk must be accepted too.
  EXPECT_FALSE(retry_button_enabled(app));
  app.accept_risk = true;
  EXPECT_TRUE(retry_button_enabled(app));
  select_parked_row(app, 7);
  EXPECT_EQ(app.selected_parked, 7u);
  EXPECT_FALSE(app.accept_risk);
  app.accept_risk = true;
  select_parked_row(app, 7);  // the same row again also clears the box
  EXPECT_FALSE(app.accept_risk);
}

// The first half retries index 3 while only 2 is parked, and the second half repeats the call
// after 3 is back in the list.
TEST_F(RecoveryTest, AQueuedRetryClearsTheChoiceARefusedOneKeepsIt) {
  app.snapshot = parked({2});
  select_parked_row(app, 3);
  app.accept_risk = true;
  confirm_retry(app);  // no longer parked: refused, the button stays enabled
  EXPECT_EQ(app.notice, "This effect is no longer available for recovery.");
  EXPECT_EQ(app.selected_parked, 3u);
  EXPECT_TRUE(app.accept_risk);
  // The button looks at the choice and the confirmation, not at whether the index is still parked;
  // confirm_retry finds that out.
  EXPECT_TRUE(retry_button_enabled(app));

  app.snapshot = parked({2, 3});  // parked again: the old choice is valid again
  confirm_retry(app);
  EXPECT_FALSE(app.notice);
  EXPECT_FALSE(app.selected_parked);
  EXPECT_FALSE(app.accept_risk);
  auto sent = kestrune_client::recv_gui_command(ends.second);
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, (GuiCommand{GuiCommand::RetryParked{3}}));
  // Exactly one command was queued, so the refused attempt before it sent nothing.
  EXPECT_FALSE(kestrune_client::recv_gui_command(ends.second));
}

TEST(ParkedRow, LabelShowsIndexAndItem) {
  EXPECT_EQ(parked_row_label({12, "Hookshot", "Uncertain"}), "#12 Hookshot");
}

}  // namespace
}  // namespace kestrune_client_gui
