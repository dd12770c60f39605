/*
 * Turns a snapshot into the texts and lists of the session panel, without drawing or changing
 * anything. An absent optional field gives either no value, so that the panel leaves the line out,
 * or a fixed text such as "unknown". Observer mode has its own summary, header and note, since
 * reachability is not known there. Region titles are built in one form and then reworded for the
 * window.
 */
#include "kestrune_client_gui/session_view.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "kestrune_client/unicode_whitespace.h"

namespace kestrune_client_gui {

using kestrune_client::GuiSnapshot;
using kestrune_client::TrackerRegion;
using kestrune_client::TrackerView;

namespace {

std::string counts_text(std::uint32_t checked, std::uint32_t total) {
  return std::to_string(checked) + " / " + std::to_string(total);
}

// The search goes on after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::optional<CheckProgress> check_progress(const GuiSnapshot& snapshot) {
  if (!snapshot.locations || snapshot.locations->total == 0) return std::nullopt;
  const auto& counts = *snapshot.locations;
  double fraction = static_cast<double>(counts.checked) / static_cast<double>(counts.total);
  // Only the bar is capped: 12 checked of 10 fill it completely, while the text still reads "12 /
  // 10".
  return CheckProgress{static_cast<float>(std::min(fraction, 1.0)),
                       counts_text(counts.checked, counts.total)};
}

std::uint64_t count_in_logic(const TrackerView& tracker) {
  std::uint64_t count = 0;
  for (const auto& region : tracker.regions) count += region.in_logic.size();
  return count;
}

std::optional<std::string> tracker_summary_text(const GuiSnapshot& snapshot) {
  if (!snapshot.locations) return std::nullopt;
  std::string text =
      counts_text(snapshot.locations->checked, snapshot.locations->total) + " checked";
  if (snapshot.tracker) {
    text += " · " + std::to_string(count_in_logic(*snapshot.tracker)) + " in logic";
    // A count of zero is left out, just like an absent one.
    if (snapshot.tracker->hints_used && *snapshot.tracker->hints_used != 0) {
      text += " · hints used: " + std::to_string(*snapshot.tracker->hints_used);
    }
  }
  return text;
}

bool outside_questlines_only(const GuiSnapshot& snapshot) {
  if (!snapshot.tracker || !snapshot.locations || snapshot.stale || snapshot.victory) {
    return false;
  }
  if (snapshot.locations->checked >= snapshot.locations->total) return false;
  // Quest entries do not count here, and a tracker with no regions also gives true.
  return std::none_of(snapshot.tracker->regions.begin(), snapshot.tracker->regions.end(),
                      [](const TrackerRegion& region) { return !region.in_logic.empty(); });
}

// The cases run from the least knowledge to the most, and the first match wins. The last note
// therefore appears only with fresh tracker data, gameplay ready and checks still to find.
std::optional<std::string> tracker_note(const GuiSnapshot& snapshot) {
  if (snapshot.observer_only) {
    return "Inventory is unknown to this tracker; reachability and goal completion are "
           "unavailable.";
  }
  if (!snapshot.tracker) {
    if (!snapshot.locations)
      return "Waiting for check metadata. Reachability has not been supplied.";
    return "Reachability unavailable; showing check counts and unchecked locations.";
  }
  if (snapshot.stale) return "Last reported tracker state; waiting for a fresh update.";
  const bool connected =
      snapshot.tracker_only || snapshot.ap == kestrune_client::ConnectionState::Authenticated;
  if (snapshot.gameplay_ready && connected && outside_questlines_only(snapshot)) {
    return "No checks outside questlines are currently reported in logic. Review the "
           "requirements below or available hints.";
  }
  return std::nullopt;
}

std::string region_title(const TrackerRegion& region) {
  std::string title =
      region.name + "  " + std::to_string(region.checked) + "/" + std::to_string(region.total);
  // A need replaces both counts. Without one, a region Caves with 3 of 8 checked, 2 in logic and 1
  // quest entry reads "Caves  3/8  ◆ 2  quest 1".
  if (region.needs) return title + "  needs " + *region.needs;
  if (!region.in_logic.empty()) title += "  ◆ " + std::to_string(region.in_logic.size());
  if (!region.quest.empty()) title += "  quest " + std::to_string(region.quest.size());
  return title;
}

std::string region_header(const TrackerRegion& region, bool observer_only) {
  if (observer_only) {
    return region.name + " · " + counts_text(region.checked, region.total) + " checked";
  }
  // The pattern takes one of the two spaces before the diamond, so "3/8  ◆ 2" becomes "3/8  · in
  // logic: 2".
  return replace_all(region_title(region), " ◆ ", " · in logic: ");
}

RegionBody tracker_region_body(const TrackerRegion& region, bool observer_only) {
  RegionBody body;
  body.lines = region.in_logic;
  for (const auto& name : region.quest) body.lines.push_back(name + " (quest)");
  if (observer_only) {
    body.note = "Reachability unknown: inventory is unavailable.";
  } else if (region.in_logic.empty() && region.quest.empty()) {
    body.note = "No remaining checks reported in logic here.";
  }
  return body;
}

std::vector<std::string> hint_lines(const GuiSnapshot& snapshot) {
  std::vector<std::string> lines;
  if (!snapshot.tracker) return lines;
  for (const auto& hint : snapshot.tracker->hints) lines.push_back("hint: " + hint);
  return lines;
}

float tracker_area_max_height(const GuiSnapshot& snapshot) {
  // With parked effects the tracker gives up height to the recovery section below it.
  return snapshot.blocked.empty() ? 360.0f : 160.0f;
}

std::vector<LocationGroup> group_by_region(
    const std::vector<kestrune_client::UncheckedLocationRow>& rows) {
  // std::string's ordering compares bytes as unsigned char, which is the order wanted.
  std::map<std::string, std::vector<std::string>> groups;
  // Region names are trimmed first, so " Caves" and "Caves" share a group. A missing or blank
  // region goes to "Other", which is sorted among the rest by name, not put last.
  for (const auto& row : rows) {
    std::string_view region =
        row.region ? kestrune_client::trim_unicode_whitespace(*row.region) : "";
    groups[region.empty() ? std::string("Other") : std::string(region)].push_back(row.name);
  }
  std::vector<LocationGroup> sorted;
  // The map's key is const and gets copied; the name lists are moved.
  for (auto& [region, names] : groups) sorted.push_back({region, std::move(names)});
  return sorted;
}

std::string location_group_title(const LocationGroup& group) {
  return group.region + " (" + std::to_string(group.names.size()) + ")";
}

// A cursor of 0 prints as 0; only an absent one is unknown.
std::string receive_cursor_label(const GuiSnapshot& snapshot) {
  return "Received cursor: " +
         (snapshot.receive_cursor ? std::to_string(*snapshot.receive_cursor) : "unknown");
}

std::string ledger_label(const kestrune_client::DeliveryLedger& ledger) {
  return "Queued: " + std::to_string(ledger.queued) +
         " · Completed: " + std::to_string(ledger.delivered) +
         " · Parked: " + std::to_string(ledger.parked);
}

std::optional<std::string> observer_summary_text(const GuiSnapshot& snapshot) {
  if (!snapshot.locations) return std::nullopt;
  return counts_text(snapshot.locations->checked, snapshot.locations->total) + " checked";
}

}  // namespace kestrune_client_gui
