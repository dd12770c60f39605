#pragma once
// The runner's only way into the game: the six operations of a GameAdapter, and the values that
// pass through them. The executable builds one adapter per run and lends it to every runner call.
//
// Threading: every operation runs on the runner's thread, may block (a delivery waits for the
// game's acknowledgement) and is never called concurrently with another one.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "kestrune_client_core/effect.h"
#include "kestrune_client_core/effect_outcome.h"
#include "kestrune_client_core/item_mapping.h"
#include "kestrune_client_core/session_identity.h"
#include "tide_link/json/json_value.h"
#include "tide_link/result.h"

namespace kestrune_client_core {

// What the Archipelago server says about this slot. It has no save; the adapter adds the run's.
struct ServerSlotIdentity {
  std::string game;  // game name of the own player
  std::string seed;  // the room's seed name
  std::uint32_t team = 0;
  std::uint32_t slot = 0;

  friend bool operator==(const ServerSlotIdentity&, const ServerSlotIdentity&) = default;
};

// Whether the game accepts effects now: ready, or not ready with a text saying why.
class GameReadiness {
 public:
  static GameReadiness ready() { return GameReadiness(std::nullopt); }
  static GameReadiness not_ready(std::string reason) {
    return GameReadiness(std::optional<std::string>(std::move(reason)));
  }

  bool is_ready() const { return !not_ready_reason_.has_value(); }
  // The reason of a NotReady; empty when ready.
  const std::string& reason() const;

  friend bool operator==(const GameReadiness&, const GameReadiness&) = default;

 private:
  explicit GameReadiness(std::optional<std::string> reason)
      : not_ready_reason_(std::move(reason)) {}
  std::optional<std::string> not_ready_reason_;
};

// "Ready", or "NotReady" with the reason as a quoted, escaped string in parentheses.
std::string debug_text(const GameReadiness& readiness);

// Location ids in ascending order.
using LocationSet = std::set<std::int64_t>;

// One look at the game. It never fails as a whole: each field is a value or a failure text.
struct GameObservation {
  tide_link::Result<LocationSet> checked_locations;  // locations the game reports as checked
  tide_link::Result<SessionIdentity> identity;       // the session and save the game is paired with
  GameReadiness ready;                               // whether effects may be delivered now
  tide_link::Result<bool> goal;                      // whether the game reports its goal reached
};

// One entry of the session's received-item history, as the runner hands it to the game: its
// position in the server's full list and its Archipelago item id, which is all a mapping needs.
struct HistoryItem {
  std::uint64_t index = 0;
  std::int64_t item_id = 0;

  friend bool operator==(const HistoryItem&, const HistoryItem&) = default;
};

// The served game's operations as the runner calls them. Failures are texts, passed on unchanged.
class GameAdapter {
 public:
  virtual ~GameAdapter() = default;

  // First step of every pairing attempt: the connection's slot data against the run's patch.
  virtual tide_link::Status<> check_slot_data_against_patch(
      const tide_link::JsonValue& slot_data) = 0;

  // Second step of every pairing attempt. Pairs the game with the session as a side effect and
  // returns the identity the game is now paired with: the server's game, seed, team and slot and
  // a non-empty save, the same identity that later observations report.
  virtual tide_link::Result<SessionIdentity> check_session_against_patch(
      const ServerSlotIdentity& server, const tide_link::JsonValue& slot_data) = 0;

  // The effect of one item of the history; nullopt when the item has no effect. The same item
  // gives the same answer from step to step while the run's mapping is unchanged.
  virtual tide_link::Result<std::optional<ItemMapping>> lookup_item_mapping(
      const HistoryItem& item) = 0;
  // True when the mapping cannot change for the adapter's whole life, so that an item the runner
  // has entered into the journal need not be looked up again at later steps.
  virtual bool item_mappings_fixed() const { return false; }

  // Whether the game holds `effect` now; a failure text when the game cannot tell.
  virtual tide_link::Result<bool> is_effect_applied(const Effect& effect) = 0;
  // is_effect_applied for an effect of a journal, under the caller's promise that every effect it
  // asks about with this nonzero `journal_token` and the same id is equal to this one (a journal
  // never changes the effect under an id). An adapter may then skip checking again what it has
  // already checked of the effect; the answer is is_effect_applied's. By default it is asked.
  virtual tide_link::Result<bool> is_journal_effect_applied(const Effect& effect,
                                                            std::uint64_t journal_token) {
    static_cast<void>(journal_token);
    return is_effect_applied(effect);
  }

  // Delivers `effect` for `session`. Has no failure of its own: whatever happens is an outcome,
  // and an adapter that cannot tell whether the game applied the effect answers Uncertain.
  virtual EffectOutcome deliver_effect(const SessionIdentity& session, const Effect& effect) = 0;

  // One look at the game; called once in every step of a paired session.
  virtual GameObservation observe_game() = 0;
};

}  // namespace kestrune_client_core
