#pragma once
// Turning the session's received-item history into journal records and delivering them into
// the game exactly once. Exactly-once rests on three rules: every effect has a stable key from
// the item's position in the server's history; a permanent effect is never delivered without
// first asking the game whether it already holds it; and the journal says Uncertain on disk
// before the game is told anything.
//
// Everything here runs on the runner's thread, inside its step or its retry call, and blocks
// for as long as the adapter and the journal writes take.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kestrune_client_core/delivery_journal.h"
#include "kestrune_client_core/effect_error.h"
#include "kestrune_client_core/effect_outcome.h"
#include "kestrune_client_core/game_adapter.h"
#include "kestrune_client_core/host_store.h"
#include "tide_link/result.h"

namespace kestrune_client_core {

// The reason a record carries from the write-ahead checkpoint until the game's answer is known.
inline constexpr std::string_view kWriteAheadReason = "execution started; outcome not recorded";

struct DeliveryOutcome {
  EffectOutcome outcome;
  std::string effect_id;

  friend bool operator==(const DeliveryOutcome&, const DeliveryOutcome&) = default;
};

// What one delivery run saw and did.
struct DeliveryReport {
  GameObservation observation;            // as observe_for_journal returned it
  std::vector<DeliveryOutcome> outcomes;  // in journal key order; empty when nothing was examined
};

// One look at the game on behalf of `journal`. An unknown identity replaces locations and goal
// by the failure "session identity unknown"; a game that is not ready replaces them by "game
// not ready". A game paired with another identity than the journal's: SessionMismatch.
tide_link::Result<GameObservation, EffectError> observe_for_journal(const DeliveryJournal& journal,
                                                                    GameAdapter& adapter);

// Examines every record of the journal in key order and delivers what the game lacks. Nothing is
// asked or delivered when the game's identity is unknown or the game is not ready. Every change
// of a record is checkpointed through `store` before it is made in `journal`; a delivery is
// checkpointed as Uncertain (kWriteAheadReason) before the adapter is told. A record whose new
// state equals its old one is not written.
//
// Errors: SessionMismatch from the observation; CheckpointFailed with the store's text, which
// drops the outcomes gathered so far while the journal keeps what was checkpointed.
//
// The outcomes are written over those of `spare` (an earlier run's, for their storage): a step
// reports every record, and copying each id anew would allocate once per record per step.
//
// A nonzero `journal_token` is passed with every question to the adapter: the caller promises
// that whenever it runs with this token, the journal holds the same effect under each id it has
// held it before (one journal, changed only by enqueue, unpark and the runs themselves).
tide_link::Result<DeliveryReport, EffectError> run_deliveries(
    DeliveryJournal& journal, GameAdapter& adapter, HostStore& store,
    std::vector<DeliveryOutcome> spare = {}, std::uint64_t journal_token = 0);

// The user's confirmed retry of a parked (Rejected or Uncertain) record: checkpoints it as
// Pending, then unparks it in memory. `journal` is null before the first pairing. Failures:
//   "retry requires explicit confirmation; the effect may already have happened"
//   "no paired session"
//   "unknown effect {id}"
//   "effect {id} is not parked"
//   the store's checkpoint text, unchanged (memory unchanged too).
tide_link::Status<> retry_effect(DeliveryJournal* journal, std::string_view effect_id,
                                 bool confirmed, HostStore& store);

}  // namespace kestrune_client_core
