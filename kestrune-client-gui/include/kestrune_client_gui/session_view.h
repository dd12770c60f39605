#pragma once
// What the session and tracker panel shows: check progress, the tracker's summary and note,
// region headers and bodies, hints and the unchecked locations grouped by region. Pure functions
// of the held snapshot; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestrune_client/gui_snapshot.h"

namespace kestrune_client_gui {

struct CheckProgress {
  float fraction = 0;  // checked / total, at most 1
  std::string text;    // "{checked} / {total}"
};

// The progress bar's fill and text; absent without counts or with a total of 0.
std::optional<CheckProgress> check_progress(const kestrune_client::GuiSnapshot& snapshot);

// The sum of the regions' in-logic lists (quest lists do not count).
std::uint64_t count_in_logic(const kestrune_client::TrackerView& tracker);

// "{} / {} checked", with the in-logic count and the hints used when a tracker is there; absent
// without counts.
std::optional<std::string> tracker_summary_text(const kestrune_client::GuiSnapshot& snapshot);

// A fresh tracker with checks left, no goal reached, and no region with anything in logic.
bool outside_questlines_only(const kestrune_client::GuiSnapshot& snapshot);

// The small note under the tracker summary; absent when none applies.
std::optional<std::string> tracker_note(const kestrune_client::GuiSnapshot& snapshot);

// "{name}  {checked}/{total}" with "  needs {}" or the "  ◆ {}" and "  quest {}" counts.
std::string region_title(const kestrune_client::TrackerRegion& region);

// The text of a region's collapsing header: the observer form, or region_title with " ◆ "
// spelled out as " · in logic: ".
std::string region_header(const kestrune_client::TrackerRegion& region, bool observer_only);

struct RegionBody {
  std::vector<std::string> lines;   // in-logic names, then "{} (quest)" names
  std::optional<std::string> note;  // in the small style
};
RegionBody tracker_region_body(const kestrune_client::TrackerRegion& region, bool observer_only);

// "hint: {}" per tracker hint; empty without a tracker.
std::vector<std::string> hint_lines(const kestrune_client::GuiSnapshot& snapshot);

// The tracker scroll area's height limit: smaller while parked deliveries need the room below.
float tracker_area_max_height(const kestrune_client::GuiSnapshot& snapshot);

struct LocationGroup {
  std::string region;              // the trimmed region, or "Other"
  std::vector<std::string> names;  // in the order of the rows
  friend bool operator==(const LocationGroup&, const LocationGroup&) = default;
};

// Groups by trimmed region ("Other" for absent or blank), keys in ascending byte order.
std::vector<LocationGroup> group_by_region(
    const std::vector<kestrune_client::UncheckedLocationRow>& rows);

// "{region} ({count})".
std::string location_group_title(const LocationGroup& group);

// The pieces of the session panel's fixed lines.
std::string receive_cursor_label(const kestrune_client::GuiSnapshot& snapshot);
std::string ledger_label(const kestrune_client::DeliveryLedger& ledger);
// The observer's "{} / {} checked"; absent without counts.
std::optional<std::string> observer_summary_text(const kestrune_client::GuiSnapshot& snapshot);

}  // namespace kestrune_client_gui
