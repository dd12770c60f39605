/*
 * Drives one game session in steps: a step polls the connection, makes sure the item history is
 * complete, pairs the game with the server session, then enters items in the journal, runs
 * deliveries and reports progress. What was learned about a connection is forgotten when it is
 * replaced or lost, while the journal and the notes on history already handled outlive it, so a
 * reconnect goes on where the last connection stopped. Deadlines are compared with the `now` that
 * the caller passes in.
 */
#include "kestrune_client_core/session_runner.h"

#include <algorithm>
#include <atomic>

#include "kestrune_client_core/item_history.h"
#include "kestrune_client_core/progress_report.h"

namespace kestrune_client_core {

using tide_link::Err;

namespace {

bool has_event(const std::vector<SessionEvent>& events, SessionEvent::Kind kind) {
  return std::any_of(events.begin(), events.end(),
                     [kind](const SessionEvent& event) { return event.kind == kind; });
}

// The pointer leads into `events`, so it holds just as long as that vector is neither changed nor
// moved from.
const SessionEvent* first_error(const std::vector<SessionEvent>& events) {
  auto found = std::find_if(events.begin(), events.end(), [](const SessionEvent& event) {
    return event.kind == SessionEvent::Kind::Error;
  });
  return found == events.end() ? nullptr : &*found;
}

// Never zero, never the same twice in a process, so that no two journals share one.
std::uint64_t new_journal_token() {
  // Atomic, so that runners on different threads cannot draw the same token.
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

// client_ is opened from connector_ and config_, so the class has to declare those two before it.
// Both deadlines start at `now`, which means that neither holds back the first reconnect or
// report.
SessionRunner::SessionRunner(RunnerConfig config, SessionConnector& connector, Instant now)
    : config_(std::move(config)),
      connector_(connector),
      client_(connector_.open_connection(config_)),
      reconnect_deadline_(now),
      progress_deadline_(now) {}

void SessionRunner::forget_connection() {
  validated_ = false;
  history_complete_ = false;
  fence_.reset();
}

void SessionRunner::replace_connection(Instant now) {
  auto fresh = connector_.open_connection(config_);  // built first, then the old one dropped
  client_ = std::move(fresh);
  forget_connection();
  // The delay runs from the opening of the connection, not from its loss. With a delay of 5 s, a
  // connection opened at 100 s and lost at 160 s can be replaced at once, one lost at 102 s not
  // before 105 s.
  reconnect_deadline_ = now + config_.reconnect_delay;
}

void SessionRunner::disconnect() {
  // While this is false, step returns an empty status and touches neither the connection nor the
  // journal; reconnect sets it again.
  armed_ = false;
  forget_connection();
  client_->end();
}

void SessionRunner::reconnect(Instant now) {
  armed_ = true;
  replace_connection(now);
}

void SessionRunner::recycle(RunnerStatus status) {
  // Takes back the outcome vector of a status the caller is done with, so that the next
  // run_deliveries is handed its storage.
  if (status.report) spare_outcomes_ = std::move(status.report->outcomes);
}

tide_link::Status<> SessionRunner::say(const std::string& text) {
  if (client_->state() != ConnectionState::Connected) return Err(std::string("not connected"));
  return client_->say(text);
}

tide_link::Status<> SessionRunner::retry_effect(std::string_view effect_id, bool confirmed,
                                                HostStore& store) {
  // The qualified name reaches the free function; a plain retry_effect would find this member.
  // Before the first pairing there is no journal, and null is passed.
  return kestrune_client_core::retry_effect(journal_ ? &*journal_ : nullptr, effect_id, confirmed,
                                            store);
}

tide_link::Status<> SessionRunner::watch_fence(const std::vector<SessionEvent>& events) {
  // An error outweighs a full list that came in the same batch of events, so completeness is taken
  // back as well.
  if (const SessionEvent* error = first_error(events)) {
    history_complete_ = false;
    fence_.reset();
    return Err("cannot establish item history after AP protocol error: " + error->error_text);
  }
  if (!history_complete_) {
    // Requires fence_ to be set, which step checks. An empty poll is no failure: the fence stays,
    // and the next step polls again.
    HistoryFence::Poll reply = fence_->poll();
    switch (reply.kind) {
      case HistoryFence::Poll::Kind::Empty:
        break;
      case HistoryFence::Poll::Kind::Closed:
        return Err(std::string("item history fence response was cancelled"));
      case HistoryFence::Poll::Kind::Retrieved:
        if (reply.retrieved_keys != 0) {
          return Err(std::string("item history fence returned unexpected keys"));
        }
        history_complete_ = true;
        break;
      case HistoryFence::Poll::Kind::Failed:
        return Err("item history fence failed: " + reply.error_text);
    }
  }
  // Completeness may come from the reply above or from a full list that step saw; either way the
  // fence has done its work.
  if (history_complete_) fence_.reset();
  return tide_link::ok_status();
}

// Checks the slot data first, then lets the adapter name the session of the game's save. Game,
// seed, team and slot must equal the server's; the save name is known to the game alone, so it
// just has to be non-empty.
tide_link::Status<> SessionRunner::pair(Instant now, GameAdapter& adapter, HostStore& store) {
  const tide_link::JsonValue& slot_data = client_->slot_data();
  auto slot_data_checked = adapter.check_slot_data_against_patch(slot_data);
  if (!slot_data_checked) return slot_data_checked;
  const ServerSlotIdentity server = client_->server_slot();
  auto paired = adapter.check_session_against_patch(server, slot_data);
  if (!paired) return Err(paired.error());
  const SessionIdentity& identity = *paired;
  if (identity.game != server.game || identity.seed != server.seed ||
      identity.team != server.team || identity.slot != server.slot || identity.save.empty()) {
    return Err(std::string(
        "game paired save with a different Archipelago session or empty save identity"));
  }
  // The store is bound at the first pairing alone. Later connections keep the journal in memory,
  // and their identity must match it in full, save included.
  if (!journal_) {
    auto snapshot = store.bind(identity);
    if (!snapshot) return Err(snapshot.error());
    auto journal = reconcile_snapshot(identity, *snapshot);
    if (!journal) return Err(journal.error().text());
    journal_ = std::move(*journal);
    journal_token_ = new_journal_token();
  } else if (journal_->identity != identity) {
    return Err(std::string("reconnect session differs from active delivery journal"));
  }
  // Set last, so that after a failed check the next connected step pairs again.
  validated_ = true;
  progress_deadline_ = now;  // the first progress report follows at once
  return tide_link::ok_status();
}

tide_link::Status<> SessionRunner::report_progress_when_due(Instant now,
                                                            const GameObservation& observation) {
  if (now < progress_deadline_) return tide_link::ok_status();
  auto reported = report_progress(*client_, observation);
  if (!reported) return reported;  // the deadline stays, so the next step tries again
  progress_deadline_ = now + config_.progress_interval;
  return tide_link::ok_status();
}

tide_link::Result<RunnerStatus> SessionRunner::step(Instant now, GameAdapter& adapter,
                                                    HostStore& store) {
  if (!armed_) return RunnerStatus{};

  if (client_->state() == ConnectionState::Disconnected && now >= reconnect_deadline_) {
    replace_connection(now);
  }

  std::vector<SessionEvent> events = client_->poll_events();
  for (const SessionEvent& event : events) {
    if (event.kind == SessionEvent::Kind::ReceivedItems && event.received_index == 0) {
      history_complete_ = true;  // the server has just sent its full list
    }
  }

  switch (client_->state()) {
    case ConnectionState::Disconnected:
      forget_connection();
      if (has_event(events, SessionEvent::Kind::Error)) {
        // Starts the delay afresh after an error; otherwise a connection refused after the old
        // deadline would be replaced in the very next step.
        reconnect_deadline_ = now + config_.reconnect_delay;
      }
      return RunnerStatus{std::nullopt, std::move(events), client_->disconnect_text(), false};
    case ConnectionState::Connecting:
      return RunnerStatus{std::nullopt, std::move(events), std::nullopt, false};
    case ConnectionState::Connected:
      break;
  }

  // Skipped if the full list came in the same batch as the Connected event. The sync goes out
  // before the barrier, because the barrier's reply is taken as proof that the list has arrived,
  // even when no list event was seen.
  if (!history_complete_ && has_event(events, SessionEvent::Kind::Connected)) {
    auto synced = client_->send_sync();
    if (!synced) return Err(synced.error());
    fence_ = client_->request_barrier();  // answered after the full list that Sync asks for
  }
  if (fence_) {
    auto watched = watch_fence(events);
    if (!watched) return Err(watched.error());
  }

  if (!validated_) {
    auto paired = pair(now, adapter, store);
    if (!paired) return Err(paired.error());
  }

  // Safe to dereference: validated_ is set in pair after journal_ has a value, and no code here
  // clears journal_.
  DeliveryJournal& journal = *journal_;
  if (history_complete_) {
    client_->history_into(history_);
    const std::vector<HistoryItem>& history = history_;
    // What an earlier step did with the history is not done again while the history still begins
    // with the one it saw: every record the journal gained since the last passing check came
    // from a history that this one begins with; and with an adapter whose mapping is fixed, items
    // already entered would enter again unchanged, since no record ever leaves the journal.
    if (!(seen_history_.size() <= history.size() &&
          std::equal(seen_history_.begin(), seen_history_.end(), history.begin()))) {
      entered_items_ = 0;
      history_checked_ = false;
    }
    if (seen_history_ != history) seen_history_ = history;
    // With a fixed mapping, 3 entered items and a history grown to 5, just the last 2 are looked
    // up. A mapping that can change has to be asked about the whole history in each step.
    const std::size_t skip = adapter.item_mappings_fixed() ? entered_items_ : 0;
    std::size_t entered_now = 0;
    auto entered = enqueue_history(journal, adapter, std::span(history).subspan(skip), entered_now);
    // Stored before the error check, so that items entered ahead of a failing one are not entered
    // again.
    entered_items_ = skip + entered_now;
    if (!entered) return Err(entered.error());
    // Runs over the whole history even when items were skipped. A failed check leaves the flag
    // false, so it is repeated in the next step.
    if (!history_checked_) {
      auto checked = check_journal_against_history(journal, history);
      if (!checked) return Err(checked.error());
      history_checked_ = true;
    }
    auto report =
        run_deliveries(journal, adapter, store, std::move(spare_outcomes_), journal_token_);
    spare_outcomes_.clear();  // a moved-from vector is only valid, not necessarily empty
    if (!report) return Err(report.error().text());
    auto reported = report_progress_when_due(now, report->observation);
    if (!reported) return Err(reported.error());
    return RunnerStatus{std::move(*report), std::move(events), std::nullopt, true};
  }

  // Until the history is complete, the game is observed and progress reported, but no item is
  // entered and no delivery run.
  auto observation = observe_for_journal(journal, adapter);
  if (!observation) return Err(observation.error().text());
  DeliveryReport report{std::move(*observation), {}};
  auto reported = report_progress_when_due(now, report.observation);
  if (!reported) return Err(reported.error());
  return RunnerStatus{std::move(report), std::move(events), std::string(kAwaitingHistoryDiagnostic),
                      true};
}

}  // namespace kestrune_client_core
