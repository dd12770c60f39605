#pragma once
// The client worker: owns the session runner, the game adapter and the host store for the whole
// run, steps the runner once per tick, derives everything the window shows into the status
// snapshot, writes what the user should know into the activity log and carries out the user's
// commands. In window mode it runs on a thread of its own, fed through the worker link; in the
// smoke test the main thread calls worker_tick directly.
//
// Threading: one thread owns a worker and makes every call on it; the window never touches it.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kestrune_client/activity_recorder.h"
#include "kestrune_client/gui_command.h"
#include "kestrune_client/gui_snapshot.h"
#include "kestrune_client/wall_clock.h"
#include "kestrune_client_core/game_adapter.h"
#include "kestrune_client_core/host_store.h"
#include "kestrune_client_core/session_link.h"
#include "kestrune_client_core/session_runner.h"

namespace kestrune_client {

inline constexpr std::string_view kWindowTitle = "Kestrune \u00b7 Zolvin 2 Vantle";
inline constexpr std::chrono::milliseconds kWorkerIdleSleep{50};

// Reads the monotonic clock the runner is stepped with.
using MonotonicClock = std::function<kestrune_client_core::Instant()>;

// Everything a worker owns. `connector` is the one the runner was built over; it may be null
// when the caller keeps it alive for longer than the worker. Runner, adapter and store are
// required.
struct WorkerParts {
  std::unique_ptr<kestrune_client_core::SessionConnector> connector;
  std::unique_ptr<kestrune_client_core::SessionRunner> runner;
  std::unique_ptr<kestrune_client_core::GameAdapter> adapter;
  std::unique_ptr<kestrune_client_core::HostStore> store;
};

class ClientWorker {
 public:
  // The initial snapshot, an empty log numbered from 1, nothing logged yet, not paused.
  explicit ClientWorker(WorkerParts parts, WallClock wall_clock = system_wall_clock(),
                        MonotonicClock monotonic_clock = {});
  ClientWorker(ClientWorker&&) noexcept = default;
  ClientWorker& operator=(ClientWorker&&) noexcept = default;
  ~ClientWorker();

  // The worker's own snapshot, as the last tick left it (its activity log is the run's log).
  const GuiSnapshot& snapshot() const { return snapshot_; }
  // Set by Disconnect, cleared by "reconnect" and ConnectTo.
  bool paused() const { return paused_; }
  kestrune_client_core::SessionRunner& runner() { return *parts_.runner; }
  kestrune_client_core::HostStore& store() { return *parts_.store; }

 private:
  friend GuiSnapshot worker_tick(ClientWorker& worker);
  friend std::optional<std::string> handle_worker_command(ClientWorker& worker, GuiCommand command);

  kestrune_client_core::Instant now() const;
  void log(ActivityKind kind, std::string text, std::optional<ItemClass> item_class = {});

  // Declared first so that it goes last: the runner holds a reference to the connector.
  WorkerParts parts_;
  GuiSnapshot snapshot_;
  ActivityRecorder recorder_;
  MonotonicClock monotonic_clock_;
  std::optional<std::string> last_step_error_;
  // The full text of the last connection error logged; cleared once a connection succeeds or
  // the user asks for a new one, so that an automatic retry failing alike is not logged again.
  std::optional<std::string> last_connection_error_;
  std::map<std::string, std::string> logged_outcomes_;  // effect id -> last logged outcome
  bool paused_ = false;
};

// One runner step and its view: the step's result turned into a complete ViewUpdate, the
// activity it brings logged, the update applied to the worker's snapshot. Returns the copy for
// publication. A failed step is shown as Blocked and never stops the worker.
GuiSnapshot worker_tick(ClientWorker& worker);

// Carries out one command and logs "Action accepted." or "Action refused: {text}". Returns the
// refusal text, absent when the command was accepted.
std::optional<std::string> handle_worker_command(ClientWorker& worker, GuiCommand command);

}  // namespace kestrune_client
