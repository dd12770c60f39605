/*
 * Runs one tick of the client worker and turns its outcome into the snapshot the window shows. A
 * tick steps the session runner with the worker's adapter and store, then builds a fresh view
 * update from the step's status or error text, the runner's journal and, while connected, the
 * session's tables. Activity lines go straight into the worker's own snapshot as they arise, while
 * the other shown fields travel in the update that is applied at the end. Texts remembered on the
 * worker between ticks keep a lasting error or unchanged delivery outcome from being logged again
 * every tick. The order matters: delivery readiness is settled before the journal is shown, and
 * the step's result is handed back to the runner last.
 */
#include "kestrune_client/client_worker.h"

#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "kestrune_client/unsigned_decimal.h"
#include "kestrune_client_core/archipelago_session.h"
#include "kestrune_client_core/delivery_state.h"
#include "kestrune_client_core/effect_outcome.h"
#include "tide_link/client/client_error.h"
#include "tide_link/client/client_event.h"
#include "tide_link/client/connected_session.h"
#include "tide_link/client/rich_text.h"
#include "tide_link/data/game_lookup.h"

namespace kestrune_client {
namespace {

namespace core = kestrune_client_core;

constexpr std::string_view kVersionPrefix = "Kestrune 0.1.0 \u00b7 ";
constexpr std::string_view kReceivedKeyPrefix = "received:";

// The session client's tables while it is connected; null otherwise, and for connections that
// are not the Archipelago session client (they have no tables to show).
const tide_link::ConnectedSession* connected_session(core::SessionRunner& runner) {
  auto* connection = dynamic_cast<core::ArchipelagoConnection*>(&runner.client());
  if (connection == nullptr) return nullptr;
  return connection->client().session();
}

// The history index of an item effect id ("received:" and a decimal number), if it is one.
std::optional<std::uint64_t> received_index_of(std::string_view effect_id) {
  if (!effect_id.starts_with(kReceivedKeyPrefix)) return std::nullopt;
  // "received:12" gives 12, while "received:" alone or "received:x" fails to parse and counts as
  // no index.
  auto index = parse_unsigned_decimal(effect_id.substr(kReceivedKeyPrefix.size()));
  if (!index.ok()) return std::nullopt;
  return *index;
}

// The journal's counts and parked rows, and its session's seed and save.
void show_journal(const core::DeliveryJournal& journal, ViewUpdate& update) {
  update.seed = journal.identity.seed;
  update.save_identity = journal.identity.save;
  // The counters are incremented, not assigned, so the update must arrive with a zeroed ledger and
  // an empty `blocked` list.
  for (const auto& [id, record] : journal.records) {
    switch (record.state.kind()) {
      case core::DeliveryState::Kind::Pending:
        ++update.ledger.queued;
        break;
      case core::DeliveryState::Kind::Completed:
        ++update.ledger.delivered;
        break;
      case core::DeliveryState::Kind::Rejected:
      case core::DeliveryState::Kind::Uncertain:
        ++update.ledger.parked;
        // A parked record whose id has no received index is still counted but gets no row, so
        // `parked` can be larger than the number of rows: ids "received:4" and "other" give a
        // count of 2 and one row.
        if (auto index = received_index_of(id)) {
          update.blocked.push_back(ParkedEffectRow{
              *index, id, core::debug_text(record.state) + ": " + record.state.reason()});
        }
        break;
    }
  }
  // Parked replaces only Ready. Blocked or WaitingForGameplay stays visible even with parked
  // records, which is why the caller must have settled `delivery` before this runs.
  if (update.ledger.parked != 0 && update.delivery == DeliveryReadiness::Ready) {
    update.delivery = DeliveryReadiness::Parked;
  }
}

// Location counts, the unchecked rows and the receive cursor of a connected session.
void show_session(const tide_link::ConnectedSession& session, ViewUpdate& update) {
  update.locations = CheckCounts{static_cast<std::uint32_t>(session.checked_locations.size()),
                                 static_cast<std::uint32_t>(session.locations.size())};
  for (const auto& [id, checked] : session.locations) {
    if (checked) continue;
    auto location = tide_link::location_name(*session.own_game, id);
    // The tables give every id of `locations` a name in the own game.
    if (!location) tide_link::location_missing_panic(*session.own_game, id);
    update.unchecked_locations.push_back(
        UncheckedLocationRow{std::string(location->name.view()), std::nullopt});
  }
  if (!session.history.empty()) update.receive_cursor = session.history.back().index;
}

// The session client's stand-in for an error whose full text its handle keeps.
bool is_kept_elsewhere(const core::SessionEvent& event) {
  if (!event.event) return false;
  const auto* error = std::get_if<tide_link::ClientEvent::Error>(&event.event->value);
  return error != nullptr &&
         std::holds_alternative<tide_link::ClientError::Elsewhere>(error->error.value);
}

// The generic lambda compiles only while every alternative of `kind` has a `data` member that
// render_rich_text accepts.
std::string print_text(const tide_link::ResolvedPrint& print) {
  return std::visit([](const auto& kind) { return tide_link::render_rich_text(kind.data); },
                    print.kind);
}

}  // namespace

ClientWorker::ClientWorker(WorkerParts parts, WallClock wall_clock, MonotonicClock monotonic_clock)
    : parts_(std::move(parts)),
      recorder_(std::move(wall_clock), kActivityCapacity, 1),
      monotonic_clock_(std::move(monotonic_clock)) {}

ClientWorker::~ClientWorker() = default;

// An empty clock function means the real steady clock; a set one replaces it for every step.
core::Instant ClientWorker::now() const {
  return monotonic_clock_ ? monotonic_clock_() : std::chrono::steady_clock::now();
}

// Appends to the worker's own snapshot, not to the pending update. Since apply_view_update leaves
// `activity` untouched, lines logged during a tick are already in the copy which that tick
// returns.
void ClientWorker::log(ActivityKind kind, std::string text, std::optional<ItemClass> item_class) {
  recorder_.log_activity(snapshot_.activity, kind, std::move(text), item_class);
}

GuiSnapshot worker_tick(ClientWorker& worker) {
  core::SessionRunner& runner = *worker.parts_.runner;
  auto result = runner.step(worker.now(), *worker.parts_.adapter, *worker.parts_.store);

  ViewUpdate update;
  update.server = runner.config().endpoint;
  update.slot = runner.config().slot_name;
  update.version = std::string(kVersionPrefix) + runner.config().game;
  // Read after the step, so it reflects the state the step left behind, and it is available even
  // when the step failed and there is no status to ask.
  const bool session_connected = runner.client().state() == core::ConnectionState::Connected;

  if (!result.ok()) {
    const std::string& text = result.error();
    update.delivery = DeliveryReadiness::Blocked;
    update.delivery_detail = text;
    update.ap = session_connected ? ConnectionState::Authenticated : ConnectionState::Disconnected;
    // An error that repeats on each tick is logged once. A successful step clears the remembered
    // text, so the sequence A, A, success, A writes two lines.
    if (worker.last_step_error_ != text) worker.log(ActivityKind::Error, text);
    worker.last_step_error_ = text;
  } else {
    core::RunnerStatus& status = *result;
    if (status.connected) {
      update.ap = ConnectionState::Authenticated;
    } else {
      update.ap = worker.paused_ ? ConnectionState::Disconnected : ConnectionState::Connecting;
    }
    update.delivery_detail = status.diagnostic;

    // History positions whose line this step has written. Several batches can come in one
    // step, and by then the history holds them all: each entry is logged once, by the first
    // batch that reaches it.
    std::vector<bool> logged_in_step;
    for (const core::SessionEvent& event : status.events) {
      if (event.kind == core::SessionEvent::Kind::Connected) {
        // Forgetting the old failure here lets the same text be logged again if the connection is
        // lost later for the same reason.
        worker.last_connection_error_.reset();
        worker.log(ActivityKind::Message, "Authenticated with Archipelago.");
      } else if (event.kind == core::SessionEvent::Kind::Error) {
        if (!is_kept_elsewhere(event)) {
          worker.log(ActivityKind::Error, event.error_text);
          continue;
        }
        // The handle that ended still holds the full error: the runner replaces it only in a
        // later step.
        std::string text = runner.client().disconnect_text();
        if (text.empty()) text = event.error_text;
        // Reconnect attempts that keep failing with one text add a single line; the text is
        // remembered either way for `connection_error` below.
        if (worker.last_connection_error_ != text) worker.log(ActivityKind::Error, text);
        worker.last_connection_error_ = std::move(text);
      } else if (event.kind == core::SessionEvent::Kind::ReceivedItems) {
        const tide_link::ConnectedSession* session = connected_session(runner);
        if (session == nullptr) continue;
        // Growing the vector keeps the marks set by earlier batches of this step and adds unset
        // ones for the rest.
        logged_in_step.resize(session->history.size());
        for (std::size_t position = 0; position < session->history.size(); ++position) {
          const tide_link::ReceivedItem& entry = session->history[position];
          // With five entries indexed 0 to 4, a batch starting at 3 logs 3 and 4, and a following
          // batch starting at 0 logs only 0, 1 and 2. Entries below a batch's start are left to
          // other batches, since the marks last for one step only.
          if (entry.index < event.received_index || logged_in_step[position]) continue;
          logged_in_step[position] = true;
          const auto& item = entry.item;
          std::string text = "#" + std::to_string(entry.index) + " " +
                             std::string(item.item.name.view()) + " from " +
                             (item.sender ? item.sender->alias : std::string());
          worker.log(ActivityKind::ReceivedItem, std::move(text),
                     item_class_from_flags(item.flags));
        }
      } else if (event.event) {
        // Event alternatives other than these two match neither branch and leave no line.
        std::visit(
            [&](const auto& value) {
              using Value = std::decay_t<decltype(value)>;
              if constexpr (std::is_same_v<Value, tide_link::ClientEvent::RoomChanged>) {
                worker.log(ActivityKind::LocationCheck, "Server session/check state updated.");
              } else if constexpr (std::is_same_v<Value, tide_link::ClientEvent::Print>) {
                worker.log(ActivityKind::Message, print_text(value.print));
              }
            },
            event.event->value);
      }
    }

    // Without a report, `process` stays Waiting, `delivery` stays NotArmed and `goal` stays
    // absent, the defaults of the fresh update.
    if (status.report) {
      const core::GameObservation& observation = status.report->observation;
      update.process = ProcessState::Attached;
      if (observation.ready.is_ready()) {
        update.delivery = DeliveryReadiness::Ready;
        update.gameplay_ready = true;
      } else {
        update.delivery = DeliveryReadiness::WaitingForGameplay;
        update.gameplay_ready = false;
        update.delivery_detail = observation.ready.reason();
      }
      // Checked after readiness so that a failed identity wins: a game that reports ready still
      // ends up Blocked, with the identity error as the detail.
      if (!observation.identity.ok()) {
        update.gameplay_ready = false;
        update.delivery = DeliveryReadiness::Blocked;
        update.delivery_detail = observation.identity.error();
      }
      // A goal that could not be read leaves the field absent instead of showing "In progress".
      if (observation.goal.ok()) update.goal = *observation.goal ? "Complete" : "In progress";

      for (const core::DeliveryOutcome& delivered : status.report->outcomes) {
        std::string text = core::debug_text(delivered.outcome);
        // The map outlives the tick and holds the last logged text per effect. A first outcome is
        // inserted and logged, the same text again is skipped, and a changed text overwrites the
        // entry and is logged.
        auto [logged, inserted] = worker.logged_outcomes_.try_emplace(delivered.effect_id, text);
        if (!inserted) {
          if (logged->second == text) continue;
          logged->second = text;
        }
        worker.log(ActivityKind::CommandResult, delivered.effect_id + ": " + text);
      }
    }
    worker.last_step_error_.reset();
  }

  // The remembered error can outlast the attempt that produced it, so it is shown on every tick
  // until the session is authenticated.
  if (update.ap != ConnectionState::Authenticated) {
    update.connection_error = worker.last_connection_error_;
  }
  // Runs after failed steps too, so the ledger and parked rows remain visible while delivery is
  // Blocked.
  if (const auto& journal = runner.journal()) show_journal(*journal, update);
  if (session_connected) {
    if (const tide_link::ConnectedSession* session = connected_session(runner)) {
      show_session(*session, update);
    }
  }
  // `status` refers into `result`, so nothing may read the status or its events after this move.
  if (result.ok()) runner.recycle(std::move(*result));
  return apply_view_update(worker.snapshot_, std::move(update));
}

}  // namespace kestrune_client
