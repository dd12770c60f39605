#pragma once
// The session runner drives one Archipelago session for one run of the game, one step at a
// time: it reconnects when due, polls the session client, makes sure the client's item history
// is the server's complete list (the item-history fence), pairs the connection with the game and
// the delivery journal, delivers received items and reports progress.
//
// The runner has no thread and no timer: its owner calls step() on its own thread (the client
// worker every 50 ms, or the headless loop) with the current monotonic time, and lends it the
// game adapter and the host store. Every wait and every retry is a later step. One thread owns
// the runner and makes all calls; there are no locks.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrune_client_core/delivery_journal.h"
#include "kestrune_client_core/delivery_run.h"
#include "kestrune_client_core/game_adapter.h"
#include "kestrune_client_core/host_store.h"
#include "kestrune_client_core/runner_config.h"
#include "kestrune_client_core/session_link.h"
#include "tide_link/result.h"

namespace kestrune_client_core {

// What a step that did not pause returns.
struct RunnerStatus {
  std::optional<DeliveryReport> report;   // present only when the connection is validated
  std::vector<SessionEvent> events;       // every event polled in this step, in order
  std::optional<std::string> diagnostic;  // why the step did less than a full delivery run
  bool connected = false;                 // true exactly when `report` is present
};

inline constexpr std::string_view kAwaitingHistoryDiagnostic =
    "awaiting full indexed item history; native progress reporting active";

class SessionRunner {
 public:
  // Opens the first connection at once. `connector` must outlive the runner.
  SessionRunner(RunnerConfig config, SessionConnector& connector, Instant now);

  // One step: a RunnerStatus, or a pause text saying why the step stopped (the events polled in
  // a paused step are dropped). After a pause the owner shows the text and steps again later.
  tide_link::Result<RunnerStatus> step(Instant now, GameAdapter& adapter, HostStore& store);
  // Hands a status back once the owner is done with it; the next step writes its outcomes into
  // the storage of this one's.
  void recycle(RunnerStatus status);

  // Disarms the runner and ends the connection; later steps do nothing. The journal stays.
  void disconnect();
  // Arms the runner and opens a new connection at once (built before the old one is dropped).
  void reconnect(Instant now);
  // Sends Say while connected; "not connected" otherwise; a send failure gives its text.
  tide_link::Status<> say(const std::string& text);
  // The user's confirmed retry of a parked delivery; see retry_effect in delivery_run.h.
  tide_link::Status<> retry_effect(std::string_view effect_id, bool confirmed, HostStore& store);

  const RunnerConfig& config() const { return config_; }
  // The worker's connect command changes endpoint, slot name and password before reconnect().
  RunnerConfig& config() { return config_; }
  // Absent until the first successful pairing; then kept across every reconnect.
  const std::optional<DeliveryJournal>& journal() const { return journal_; }
  SessionConnection& client() { return *client_; }

 private:
  // Replaces the connection by a new one and forgets everything that belonged to the old one.
  void replace_connection(Instant now);
  void forget_connection();
  tide_link::Status<> watch_fence(const std::vector<SessionEvent>& events);
  tide_link::Status<> pair(Instant now, GameAdapter& adapter, HostStore& store);
  tide_link::Status<> report_progress_when_due(Instant now, const GameObservation& observation);

  RunnerConfig config_;
  SessionConnector& connector_;
  std::unique_ptr<SessionConnection> client_;
  std::optional<DeliveryJournal> journal_;
  // Unique to this runner's journal within the process; see run_deliveries.
  std::uint64_t journal_token_ = 0;
  Instant reconnect_deadline_;
  Instant progress_deadline_;
  std::unique_ptr<HistoryFence> fence_;
  bool validated_ = false;
  bool history_complete_ = false;
  // The history as the last step with a complete history saw it; how many of its leading items
  // are in the journal, each with its effect; whether the journal has passed the check against it.
  std::vector<HistoryItem> seen_history_;
  std::vector<HistoryItem> history_;  // the current step's, kept for its storage
  std::vector<DeliveryOutcome> spare_outcomes_;
  std::size_t entered_items_ = 0;
  bool history_checked_ = false;
  bool armed_ = true;
};

}  // namespace kestrune_client_core
