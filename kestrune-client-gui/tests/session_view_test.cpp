/*
 * Checks the functions that turn a snapshot into the texts and numbers of the session panels. Most
 * tests build a small GuiSnapshot, change one or two fields and compare the whole composed text,
 * so a changed separator or word fails here. An empty optional result means that the panel shows
 * nothing for that part. The note and region tests use tables in which each row departs from a
 * common starting point.
 */
#include "kestrune_client_gui/session_view.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrune_client_gui {
namespace {

using kestrune_client::CheckCounts;
using kestrune_client::ConnectionState;
using kestrune_client::GuiSnapshot;
using kestrune_client::TrackerRegion;
using kestrune_client::TrackerView;
using kestrune_client::UncheckedLocationRow;

// The counts are fixed at 2 checked of 5, which is where the "2/5" in the expected titles comes
// from.
TrackerRegion region(std::string name, std::vector<std::string> in_logic = {},
                     std::vector<std::string> quest = {},
                     std::optional<std::string> needs = std::nullopt) {
  return TrackerRegion{std::move(name), 2, 5, std::move(in_logic), std::move(quest),
                       std::move(needs)};
}

// No counts and a total of zero both give no bar, which also avoids a division by zero. For 7 of 5
// the fraction would be 1.4 and is held at 1, while the text keeps the reported numbers.
TEST(CheckProgress, FractionIsCappedAndAZeroTotalShowsNoBar) {
  GuiSnapshot snapshot;
  EXPECT_FALSE(check_progress(snapshot));
  snapshot.locations = CheckCounts{0, 0};
  EXPECT_FALSE(check_progress(snapshot));

  snapshot.locations = CheckCounts{1, 4};
  auto quarter = check_progress(snapshot);
  ASSERT_TRUE(quarter);
  EXPECT_FLOAT_EQ(quarter->fraction, 0.25f);
  EXPECT_EQ(quarter->text, "1 / 4");

  snapshot.locations = CheckCounts{7, 5};
  auto over = check_progress(snapshot);
  ASSERT_TRUE(over);
  EXPECT_FLOAT_EQ(over->fraction, 1.0f);
  EXPECT_EQ(over->text, "7 / 5");
}

TEST(TrackerSummary, CountsOnlyInLogicAndShowsHintsUsedWhenNotZero) {
  GuiSnapshot snapshot;
  EXPECT_FALSE(tracker_summary_text(snapshot));
  // Unlike the progress bar, the summary does show a zero total.
  snapshot.locations = CheckCounts{0, 0};
  EXPECT_EQ(tracker_summary_text(snapshot), "0 / 0 checked");

  snapshot.locations = CheckCounts{3, 10};
  // Cave has two checks in logic and Lake has one, which makes 3; the three quest checks are left
  // out. The hint count is present but zero, so the summary does not mention it.
  snapshot.tracker = TrackerView{
      {region("Cave", {"A", "B"}, {"Q1", "Q2", "Q3"}), region("Lake", {"C"})}, {}, 0, std::nullopt};
  EXPECT_EQ(count_in_logic(*snapshot.tracker), 3u);
  EXPECT_EQ(tracker_summary_text(snapshot), "3 / 10 checked \u00b7 3 in logic");
  snapshot.tracker->hints_used = 2;
  EXPECT_EQ(tracker_summary_text(snapshot),
            "3 / 10 checked \u00b7 3 in logic \u00b7 hints used: 2");
  // The observer's summary leaves out logic and hints even though the snapshot still has both.
  EXPECT_EQ(observer_summary_text(snapshot), "3 / 10 checked");
}

// A snapshot in which the tracker note about checks outside questlines shows.
GuiSnapshot questlines_only_snapshot() {
  // The only check in logic is a quest one, and the session is authenticated, ready and
  // unfinished. The cases below each change one of these conditions.
  GuiSnapshot snapshot;
  snapshot.ap = ConnectionState::Authenticated;
  snapshot.gameplay_ready = true;
  snapshot.locations = CheckCounts{3, 10};
  snapshot.tracker = TrackerView{{region("Cave", {}, {"Q1"})}, {}, std::nullopt, std::nullopt};
  return snapshot;
}

// Compares tracker_note with outside_questlines_only for each change. The two can differ: "not
// ready" and "not authenticated" still count as outside questlines only, but the note is held
// back.
TEST(TrackerNote, FirstMatchingRuleGivesTheNote) {
  const std::string questlines =
      "No checks outside questlines are currently reported in logic. Review the requirements "
      "below or available hints.";
  struct Case {
    const char* name;
    void (*change)(GuiSnapshot&);
    std::optional<std::string> note;
    bool outside_questlines;
  };
  // In the observer case the questlines condition also holds, so the row shows that the observer
  // text goes first. An empty region list counts as nothing in logic and keeps the note, while a
  // zero total counts as nothing left to check and drops it.
  const std::vector<Case> cases = {
      {"questlines only", [](GuiSnapshot&) {}, questlines, true},
      {"observer", [](GuiSnapshot& s) { s.observer_only = true; },
       "Inventory is unknown to this tracker; reachability and goal completion are unavailable.",
       true},
      {"no tracker, no counts",
       [](GuiSnapshot& s) {
         s.tracker.reset();
         s.locations.reset();
       },
       "Waiting for check metadata. Reachability has not been supplied.", false},
      {"no tracker", [](GuiSnapshot& s) { s.tracker.reset(); },
       "Reachability unavailable; showing check counts and unchecked locations.", false},
      {"stale", [](GuiSnapshot& s) { s.stale = true; },
       "Last reported tracker state; waiting for a fresh update.", false},
      {"something in logic",
       [](GuiSnapshot& s) { s.tracker->regions.push_back(region("Lake", {"C"})); },
       {},
       false},
      {"no regions", [](GuiSnapshot& s) { s.tracker->regions.clear(); }, questlines, true},
      {"all checked",
       [](GuiSnapshot& s) {
         s.locations = CheckCounts{10, 10};
       },
       {},
       false},
      {"zero total",
       [](GuiSnapshot& s) {
         s.locations = CheckCounts{0, 0};
       },
       {},
       false},
      {"victory", [](GuiSnapshot& s) { s.victory = kestrune_client::VictoryReport{}; }, {}, false},
      {"not ready", [](GuiSnapshot& s) { s.gameplay_ready = false; }, {}, true},
      {"not authenticated", [](GuiSnapshot& s) { s.ap = ConnectionState::Connecting; }, {}, true},
      {"tracker only stands in for authenticated",
       [](GuiSnapshot& s) {
         // With tracker_only set the note appears although the connection is down, so either state
         // is enough.
         s.ap = ConnectionState::Disconnected;
         s.tracker_only = true;
       },
       questlines, true},
  };
  for (const auto& c : cases) {
    GuiSnapshot snapshot = questlines_only_snapshot();
    c.change(snapshot);
    EXPECT_EQ(tracker_note(snapshot), c.note) << c.name;
    EXPECT_EQ(outside_questlines_only(snapshot), c.outside_questlines) << c.name;
  }
}

// The header is the title with each diamond turned into "· in logic:". An observer gets neither
// form, only the name and the check counts.
TEST(TrackerRegions, TitleHeaderAndBody) {
  struct Case {
    TrackerRegion region;
    std::string title;
    std::string header;
  };
  // A missing requirement replaces the counts: the Lantern row has one check in logic and one
  // quest, yet its title shows only what is needed.
  const std::vector<Case> cases = {
      {region("Cave"), "Cave  2/5", "Cave  2/5"},
      {region("Cave", {"A", "B"}), "Cave  2/5  \u25c6 2", "Cave  2/5  \u00b7 in logic: 2"},
      {region("Cave", {"A"}, {"Q"}), "Cave  2/5  \u25c6 1  quest 1",
       "Cave  2/5  \u00b7 in logic: 1  quest 1"},
      {region("Cave", {}, {"Q", "R"}), "Cave  2/5  quest 2", "Cave  2/5  quest 2"},
      {region("Cave", {"A"}, {"Q"}, "Lantern"), "Cave  2/5  needs Lantern",
       "Cave  2/5  needs Lantern"},
      // A diamond that is part of the name is replaced too: the header never shows it.
      {region("Ruby \u25c6 Hall", {"A"}), "Ruby \u25c6 Hall  2/5  \u25c6 1",
       "Ruby \u00b7 in logic: Hall  2/5  \u00b7 in logic: 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(region_title(c.region), c.title);
    EXPECT_EQ(region_header(c.region, false), c.header);
    EXPECT_EQ(region_header(c.region, true), c.region.name + " \u00b7 2 / 5 checked");
  }

  // Checks in logic are listed first and quest checks after them with a suffix. The note about no
  // remaining checks appears only when there are no lines.
  RegionBody body = tracker_region_body(region("Cave", {"A", "B"}, {"Q"}), false);
  EXPECT_EQ(body.lines, (std::vector<std::string>{"A", "B", "Q (quest)"}));
  EXPECT_FALSE(body.note);
  EXPECT_EQ(tracker_region_body(region("Cave"), false).note,
            "No remaining checks reported in logic here.");
  // An observer still sees the listed checks, but always with the note that reachability is
  // unknown.
  RegionBody observed = tracker_region_body(region("Cave", {"A"}), true);
  EXPECT_EQ(observed.lines, (std::vector<std::string>{"A"}));
  EXPECT_EQ(observed.note, "Reachability unknown: inventory is unavailable.");
}

TEST(TrackerRegions, HintLinesAndTheAreaHeight) {
  GuiSnapshot snapshot;
  EXPECT_TRUE(hint_lines(snapshot).empty());
  snapshot.tracker = TrackerView{{}, {"Sword at Cave", "Key at Lake"}, std::nullopt, std::nullopt};
  EXPECT_EQ(hint_lines(snapshot),
            (std::vector<std::string>{"hint: Sword at Cave", "hint: Key at Lake"}));
  // One parked effect is enough to lower the limit from 360 to 160.
  EXPECT_EQ(tracker_area_max_height(snapshot), 360.0f);
  snapshot.blocked.push_back({1, "Sword", "Rejected"});
  EXPECT_EQ(tracker_area_max_height(snapshot), 160.0f);
}

TEST(UncheckedLocations, GroupsByTrimmedRegionInByteOrder) {
  // Covers a name with blanks around it, which must join "Cave", and a missing or blank region,
  // both of which go to "Other".
  std::vector<UncheckedLocationRow> rows = {
      {"Chest 1", "Cave"}, {"Shrine", std::nullopt}, {"Chest 2", "  Cave "},
      {"Pier", "Lake"},    {"Tree", " \t"},          {"Altar", "Zenith"},
      {"Gate", "Oasis"},   {"Bell", "\u00c9glise"},  {"Dock", "lake"},
  };
  std::vector<LocationGroup> groups = group_by_region(rows);
  // Groups are compared by bytes, so "lake" comes after "Zenith" because lower-case letters have
  // higher codes, and "Église" is last because its first UTF-8 byte is above ASCII. "Other" is
  // sorted like any name and not moved to the end. Within a group the input order stays.
  std::vector<LocationGroup> expected = {
      {"Cave", {"Chest 1", "Chest 2"}}, {"Lake", {"Pier"}},    {"Oasis", {"Gate"}},
      {"Other", {"Shrine", "Tree"}},    {"Zenith", {"Altar"}}, {"lake", {"Dock"}},
      {"\u00c9glise", {"Bell"}},
  };
  EXPECT_EQ(groups, expected);
  EXPECT_EQ(location_group_title(groups[0]), "Cave (2)");
  EXPECT_TRUE(group_by_region({}).empty());
}

TEST(SessionLines, CursorAndLedger) {
  GuiSnapshot snapshot;
  EXPECT_EQ(receive_cursor_label(snapshot), "Received cursor: unknown");
  snapshot.receive_cursor = 41;
  EXPECT_EQ(receive_cursor_label(snapshot), "Received cursor: 41");
  // The third number, 9, does not appear in the label.
  kestrune_client::DeliveryLedger ledger{3, 12, 9, 1};
  EXPECT_EQ(ledger_label(ledger), "Queued: 3 \u00b7 Completed: 12 \u00b7 Parked: 1");
}

}  // namespace
}  // namespace kestrune_client_gui
