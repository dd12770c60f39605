/*
 * Checks how apply_view_update merges a ViewUpdate into the snapshot a worker keeps. The view
 * fields are replaced as a whole, the activity log stays, the revision goes up and the stale mark
 * is cleared; the caller gets a copy of the result to publish.
 */
#include "kestrune_client/gui_snapshot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "kestrune_client/activity_log.h"

namespace kestrune_client {
namespace {

// The revision stays here once reached; wrapping to 0 would make a newer snapshot look older.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

GuiSnapshot snapshot_with_activity() {
  GuiSnapshot snapshot;
  ActivityEntry entry;
  entry.sequence = 1;
  entry.text = "Authenticated with Archipelago.";
  push_activity(snapshot.activity, entry, kActivityCapacity);
  return snapshot;
}

ViewUpdate connected_update() {
  ViewUpdate update;
  update.process = ProcessState::Attached;
  update.ap = ConnectionState::Authenticated;
  update.delivery = DeliveryReadiness::Parked;
  update.server = "ws://localhost:38281";
  update.slot = "Ann";
  update.locations = CheckCounts{3, 10};
  update.unchecked_locations = {{"Mossy Ledge", std::nullopt}};
  update.ledger = DeliveryLedger{1, 2, std::nullopt, 1};
  update.blocked = {{12, "received:00000000000000000012", "Uncertain: lost"}};
  update.receive_cursor = 12;
  return update;
}

TEST(ApplyViewUpdate, ReplacesViewFieldsKeepsActivityAndReturnsAFullCopy) {
  GuiSnapshot snapshot = snapshot_with_activity();
  snapshot.stale = true;
  // Copied before the call, since the snapshot is changed in place.
  const ActivityLog activity_before = snapshot.activity;

  const GuiSnapshot published = apply_view_update(snapshot, connected_update());

  // GuiSnapshot derives from ViewUpdate, so the cast compares just the replaced part. Revision,
  // stale and activity lie outside it and are checked on their own.
  EXPECT_EQ(static_cast<const ViewUpdate&>(snapshot), connected_update());
  EXPECT_EQ(snapshot.revision, 1u);
  EXPECT_FALSE(snapshot.stale);
  EXPECT_EQ(snapshot.activity, activity_before);
  EXPECT_EQ(published, snapshot);
}

// An update is not a patch: a field it leaves unset goes back to its initial value. After the
// second call nothing of connected_update remains, and only the revision of 2 tells the snapshot
// from a new one.
TEST(ApplyViewUpdate, LaterUpdateClearsWhatItLeavesAbsent) {
  GuiSnapshot snapshot;
  apply_view_update(snapshot, connected_update());
  const GuiSnapshot published = apply_view_update(snapshot, ViewUpdate{});

  GuiSnapshot expected;
  expected.revision = 2;
  EXPECT_EQ(published, expected);
}

TEST(ApplyViewUpdate, RevisionCountsUpdatesAndStopsAtTheLargestValue) {
  struct Case {
    std::uint64_t before;
    std::uint64_t after;
  };
  for (const Case c : {Case{0, 1}, Case{41, 42}, Case{kMax - 1, kMax}, Case{kMax, kMax}}) {
    GuiSnapshot snapshot;
    snapshot.revision = c.before;
    EXPECT_EQ(apply_view_update(snapshot, ViewUpdate{}).revision, c.after) << c.before;
    EXPECT_EQ(snapshot.revision, c.after);
  }
}

// Changes the copy in three places, including its activity and blocked lists, and expects the
// worker's snapshot to keep its one entry in each.
TEST(ApplyViewUpdate, PublishedCopyIsIndependentOfTheWorkersSnapshot) {
  GuiSnapshot snapshot = snapshot_with_activity();
  GuiSnapshot published = apply_view_update(snapshot, connected_update());
  published.activity = ActivityLog{};
  published.blocked.clear();
  published.stale = true;

  EXPECT_EQ(snapshot.activity.size(), 1u);
  EXPECT_EQ(snapshot.blocked.size(), 1u);
  EXPECT_FALSE(snapshot.stale);
}

}  // namespace
}  // namespace kestrune_client
