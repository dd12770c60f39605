// The right side panel: progress, counters and goal, the tracker, the recovery section and the
// unchecked locations.

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "kestrune_client_gui/panels.h"
#include "kestrune_client_gui/session_view.h"
#include "kestrune_client_gui/window_texts.h"
#include "widgets.h"

namespace kestrune_client_gui {
namespace {

using kestrune_client::GuiCommand;
using kestrune_client::GuiSnapshot;
using kestrune_client::HintOffer;
using kestrune_client::TrackerView;

constexpr Rgb kGoalCompleteColour{144, 238, 144};

// However little height the window leaves, the unchecked-locations list keeps room for this
// many rows; the side panel scrolls then to reach it.
constexpr int kUncheckedListMinRows = 5;

// The height the panel has left below the cursor, but at least kUncheckedListMinRows rows.
float unchecked_list_height() {
  const float rows = static_cast<float>(kUncheckedListMinRows) * ImGui::GetFrameHeightWithSpacing();
  return std::max(ImGui::GetContentRegionAvail().y, rows);
}

// Makes an ImGui ID out of a region's position. The pointer is only hashed and never dereferenced,
// so position 0, a null pointer, works too.
const void* position_id(std::size_t position) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(position));
}

void tracker_region_body_view(const kestrune_client::TrackerRegion& region, bool observer_only) {
  RegionBody body = tracker_region_body(region, observer_only);
  for (const auto& line : body.lines) label(line);
  if (body.note) label(*body.note, TextStyle::Small);
}

// Returns the command of the "Reveal a hint" button when it was clicked on this frame.
std::optional<GuiCommand> tracker_region_list(const TrackerView& tracker,
                                              const GuiSnapshot& snapshot) {
  // Regions are identified by position, so their open state survives a changing name.
  ImGui::PushID("tracker-region");
  for (std::size_t i = 0; i < tracker.regions.size(); ++i) {
    const auto& region = tracker.regions[i];
    // Used only as the initial state: collapsing_section stores it the first time it sees the ID,
    // so a region that gains entries later does not spring open.
    const bool has_entries = !region.in_logic.empty() || !region.quest.empty();
    if (collapsing_section(position_id(i), region_header(region, snapshot.observer_only),
                           has_entries)) {
      ImGui::PushID(static_cast<int>(i));
      tracker_region_body_view(region, snapshot.observer_only);
      ImGui::PopID();
    }
  }
  ImGui::PopID();
  for (const auto& line : hint_lines(snapshot)) label(line);

  std::optional<GuiCommand> command;
  // The hint button exists only in tracker-only mode. It is greyed out while the snapshot is
  // stale, and when the offer is not Available a link to the report takes its place.
  if (snapshot.tracker_only && tracker.hint_offer) {
    if (tracker.hint_offer->kind() == HintOffer::Kind::Available) {
      ImGui::BeginDisabled(snapshot.stale);
      if (ImGui::Button(kRevealHintButton.data()))
        command = GuiCommand{GuiCommand::Text{"tracker-hint"}};
      ImGui::EndDisabled();
    } else {
      hyperlink(kHintsExhaustedLink, tracker.hint_offer->report_url());
    }
  }
  return command;
}

void unchecked_locations_list(const GuiSnapshot& snapshot) {
  for (const auto& group : group_by_region(snapshot.unchecked_locations)) {
    if (collapsing_section(location_group_title(group), false)) {
      for (const auto& name : group.names) label(name);
    }
  }
}

}  // namespace

void show_session_panel(GuiApp& app) {
  const GuiSnapshot& snapshot = app.snapshot;
  label(kSessionHeading, TextStyle::Heading);
  if (auto progress = check_progress(snapshot)) {
    ImGui::ProgressBar(progress->fraction, ImVec2(-1.0f, 0.0f), progress->text.c_str());
  } else {
    label(kAwaitingChecksLabel);
  }
  if (!snapshot.observer_only) {
    label(receive_cursor_label(snapshot));
    label(ledger_label(snapshot.ledger));
  }
  if (snapshot.goal) label(std::string(kGoalPrefix) + *snapshot.goal);
  if (snapshot.victory) coloured_label(kGoalCompleteLabel, kGoalCompleteColour);
  ImGui::Separator();

  label(kTrackerHeading, TextStyle::Heading);
  const auto summary =
      snapshot.observer_only ? observer_summary_text(snapshot) : tracker_summary_text(snapshot);
  if (summary) label(*summary);
  if (auto note = tracker_note(snapshot)) wrapped_label(*note, TextStyle::Small);

  if (snapshot.tracker) {
    std::optional<GuiCommand> command;
    bounded_scroll_area("tracker-regions", tracker_area_max_height(snapshot),
                        [&] { command = tracker_region_list(*snapshot.tracker, snapshot); });
    // Sent once the scroll area is closed, so that no action runs in the middle of its drawing.
    if (command) dispatch_action(app, std::move(*command));
  }
  ImGui::Separator();

  if (!snapshot.observer_only) {
    if (collapsing_section(kParkedSectionTitle, !snapshot.blocked.empty())) {
      parked_effects_section(app);
    }
    ImGui::Separator();
  }

  label(kUncheckedLocationsHeading, TextStyle::Heading);
  ImGui::BeginChild("unchecked-locations", ImVec2(0.0f, unchecked_list_height()));
  unchecked_locations_list(snapshot);
  ImGui::EndChild();
}

}  // namespace kestrune_client_gui
