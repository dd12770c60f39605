#pragma once
// The status snapshot: everything the window shows about a run. The client worker keeps one,
// applies a freshly computed ViewUpdate to it on every tick and publishes a copy; the window
// reads only the copy it holds. Plain values with deep copy; the fields marked "never filled by
// this client" stay at their initial value here but belong to the record and its JSON form.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrune_client/activity_log.h"

namespace kestrune_client {

// Whether the game process is attached. This client's worker shows Waiting and Attached.
enum class ProcessState { Waiting, Attaching, Attached, Lost };

// The Archipelago connection. This client's worker shows Disconnected, Connecting and
// Authenticated.
enum class ConnectionState { Disconnected, Connecting, Authenticated, Reconnecting };

// Whether deliveries can reach the game. This client's worker shows NotArmed,
// WaitingForGameplay, Ready, Blocked and Parked.
enum class DeliveryReadiness {
  NotArmed,
  WaitingForGameplay,
  InitializingInventory,
  Ready,
  CommandPending,
  Blocked,
  Parked,
};

// The variant names, as written in the JSON form.
std::string_view process_state_name(ProcessState state);
std::string_view connection_state_name(ConnectionState state);
std::string_view delivery_readiness_name(DeliveryReadiness readiness);

// Never filled by this client.
struct VictoryReport {
  std::string goal;
  std::uint64_t completed_at_ms = 0;
  std::optional<std::uint64_t> elapsed_seconds;
  std::optional<std::uint32_t> checks_completed;
  std::optional<std::uint32_t> checks_total;
  std::optional<std::uint32_t> received_items;
  std::optional<std::uint32_t> sent_items;
  std::optional<std::uint32_t> deaths;
  std::optional<std::uint32_t> death_links;

  friend bool operator==(const VictoryReport&, const VictoryReport&) = default;
};

struct CheckCounts {
  std::uint32_t checked = 0;
  std::uint32_t total = 0;

  friend bool operator==(const CheckCounts&, const CheckCounts&) = default;
};

struct UncheckedLocationRow {
  std::string name;
  std::optional<std::string> region;  // left absent by this client's worker

  friend bool operator==(const UncheckedLocationRow&, const UncheckedLocationRow&) = default;
};

struct TrackerRegion {
  std::string name;
  std::uint32_t checked = 0;
  std::uint32_t total = 0;
  std::vector<std::string> in_logic;
  std::vector<std::string> quest;
  std::optional<std::string> needs;

  friend bool operator==(const TrackerRegion&, const TrackerRegion&) = default;
};

// Whether a hint can be revealed: Available, or Exhausted with the address to report at.
class HintOffer {
 public:
  enum class Kind { Available, Exhausted };

  static HintOffer available() { return HintOffer(Kind::Available, {}); }
  static HintOffer exhausted(std::string report_url) {
    return HintOffer(Kind::Exhausted, std::move(report_url));
  }

  Kind kind() const { return kind_; }
  // Exhausted only; empty for Available.
  const std::string& report_url() const { return report_url_; }

  friend bool operator==(const HintOffer&, const HintOffer&) = default;

 private:
  HintOffer(Kind kind, std::string report_url) : kind_(kind), report_url_(std::move(report_url)) {}

  Kind kind_;
  std::string report_url_;
};

// Never filled by this client.
struct TrackerView {
  std::vector<TrackerRegion> regions;
  std::vector<std::string> hints;
  std::optional<std::uint32_t> hints_used;
  std::optional<HintOffer> hint_offer;

  friend bool operator==(const TrackerView&, const TrackerView&) = default;
};

// Counts of the journal's records by state.
struct DeliveryLedger {
  std::uint32_t queued = 0;                     // Pending
  std::uint32_t delivered = 0;                  // Completed
  std::optional<std::uint32_t> storage_routed;  // never filled by this client
  std::uint32_t parked = 0;                     // Rejected or Uncertain

  friend bool operator==(const DeliveryLedger&, const DeliveryLedger&) = default;
};

// One parked delivery offered for a confirmed retry.
struct ParkedEffectRow {
  std::uint64_t index = 0;  // the received-item index of the parked record
  std::string item_name;
  std::string reason;

  friend bool operator==(const ParkedEffectRow&, const ParkedEffectRow&) = default;
};

// What one tick computes: every field of the snapshot except `revision`, `activity` and
// `stale`. The worker builds a complete one afresh each tick; a default one holds the initial
// values.
struct ViewUpdate {
  ProcessState process = ProcessState::Waiting;
  ConnectionState ap = ConnectionState::Disconnected;
  DeliveryReadiness delivery = DeliveryReadiness::NotArmed;
  std::optional<std::string> delivery_detail;  // reason or note belonging to `delivery`
  std::optional<std::string> server;
  std::optional<std::string> slot;
  std::optional<std::string> seed;
  std::optional<std::string> version;  // "Kestrune 0.1.0 · {game}"
  std::optional<std::string> goal;     // "Complete" or "In progress"
  std::optional<bool> go_mode;         // never filled by this client
  std::optional<VictoryReport> victory;
  std::optional<CheckCounts> locations;
  std::vector<UncheckedLocationRow> unchecked_locations;
  std::optional<TrackerView> tracker;
  std::optional<std::uint32_t> game_pid;  // never filled by this client
  bool tracker_only = false;              // never set by this client
  bool observer_only = false;             // never set by this client
  DeliveryLedger ledger;
  std::vector<ParkedEffectRow> blocked;
  std::optional<std::string> save_identity;
  bool gameplay_ready = false;  // the game is ready and its session identity is known
  std::optional<std::uint64_t> receive_cursor;  // index of the newest received item
  // While not connected: the full text of the error that ended the last connection attempt.
  std::optional<std::string> connection_error;

  friend bool operator==(const ViewUpdate&, const ViewUpdate&) = default;
};

// The snapshot: the fields of the last applied update, and besides them the number of updates
// applied, the activity log and the window's own staleness mark. A default one is the initial
// snapshot (revision 0, everything absent, empty, false or at its first variant).
struct GuiSnapshot : ViewUpdate {
  std::uint64_t revision = 0;
  ActivityLog activity;  // oldest first, at most 500 entries
  bool stale = false;    // false in every published snapshot; only the window sets it

  friend bool operator==(const GuiSnapshot&, const GuiSnapshot&) = default;
};

// Applies one tick's update: `revision` one higher (it stays at the largest 64-bit value once
// there), every field of the update replacing the snapshot's, `stale` false, `activity`
// untouched. Returns a deep copy of the whole updated snapshot for publication.
GuiSnapshot apply_view_update(GuiSnapshot& snapshot, ViewUpdate update);

}  // namespace kestrune_client
