#pragma once
// The client's end of the file protocol with the game process. A BridgeClient owns the validated
// run profile and holds the bridge directory's client.lock for its whole life, so no second
// client (in this process or another) and no run preparation can use the directory meanwhile.
// It pairs one session with the game through session.json, reads the game's snapshot.json with
// heartbeat freshness, and delivers one effect at a time through command.json and ack.json.
//
// Threading: no threads of its own; one thread at a time (the runner's). Every call blocks that
// thread for as long as it takes: a document write for up to ten 20 ms retry pauses, a delivery
// also for up to the profile's ack_timeout_ms. The Env passed to open must outlive the client.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kestrune_client_core/effect.h"
#include "kestrune_client_core/effect_outcome.h"
#include "kestrune_client_core/game_adapter.h"
#include "kestrune_client_core/session_identity.h"
#include "kestrune_file_bridge/capabilities.h"
#include "kestrune_file_bridge/heartbeat_tracker.h"
#include "kestrune_file_bridge/item_mapping.h"
#include "kestrune_file_bridge/profile.h"
#include "kestrune_file_bridge/session_record.h"
#include "kestrune_file_bridge/snapshot.h"
#include "tide_link/env/env.h"
#include "tide_link/json/json_value.h"
#include "tide_link/result.h"

namespace kestrune_file_bridge {

// Checks the server's slot data against the run's profile: success or an error text.
using SlotDataValidator = tide_link::Status<std::string> (*)(const Profile& profile,
                                                             const tide_link::JsonValue& slot_data);

// Succeeds only for an object whose bridge_version is the integer 1 (not 1.0, not "1") and whose
// bridge_contract is a string equal byte for byte to the profile's contract; every other case
// fails with "APWorld slot_data must match bridge_version and bridge_contract".
tide_link::Status<std::string> default_slot_data_check(const Profile& profile,
                                                       const tide_link::JsonValue& slot_data);

class BridgeClient {
 public:
  // Validates the profile (validate_profile's text on failure) and takes client.lock in the
  // bridge directory, creating the directory with its parents (acquire_role_lock's texts).
  // The new client is unpaired, expects the default capabilities, checks slot data with
  // default_slot_data_check and does not send slot data to the game.
  static tide_link::Result<BridgeClient> open(tide_link::Env& env, Profile profile);

  // Hands the client back expecting `capabilities`, or drops it (releasing the lock) with
  // "unsupported capability or profile effect mapping" when death_link is on or some mapping of
  // the profile has a kind the capabilities do not apply.
  static tide_link::Result<BridgeClient> set_capabilities(BridgeClient client,
                                                          Capabilities capabilities);

  BridgeClient(BridgeClient&&) noexcept;
  BridgeClient& operator=(BridgeClient&&) noexcept;
  ~BridgeClient();

  // Set by the owner after open and before the first pairing.
  SlotDataValidator slot_data_validator = default_slot_data_check;
  bool send_slot_data = false;

  // Runs the installed validator on the profile and `slot_data`.
  tide_link::Status<std::string> run_slot_data_validator(
      const tide_link::JsonValue& slot_data) const;

  // Pairs the game with the server's session: the validator's text on refusal; the identity is
  // the server's game, seed, team and slot with the profile's save; then begin_session. Returns
  // the paired identity.
  tide_link::Result<kestrune_client_core::SessionIdentity> pair_session(
      const kestrune_client_core::ServerSlotIdentity& server,
      const tide_link::JsonValue& slot_data);

  // Writes session.json with a new challenge for `identity` and, only once that is on disk,
  // makes it the current pairing and restarts heartbeat tracking. Errors:
  // "session does not match configured game/save" (game or save not the profile's, or an empty
  // seed), "frame exceeds 1 MiB", or "<path of session.json>: <write error>"; after a failure the
  // previous pairing stays.
  tide_link::Status<std::string> begin_session(kestrune_client_core::SessionIdentity identity,
                                               std::optional<tide_link::JsonValue> slot_data);

  // The mapping of one Archipelago item id: a copy, or
  // "unknown AP item {id}; update agreed contract". Reads no file.
  tide_link::Result<ItemMapping> lookup_item_mapping(std::int64_t item_id) const;

  // Reads snapshot.json and checks it, in this order: "not paired"; the document's read errors;
  // "unsupported bridge version {}"; "snapshot session/challenge/contract mismatch";
  // "missing boot/heartbeat"; "unsupported capability set"; "snapshot catalogue/receipt bounds
  // invalid"; "waiting for fresh advancing game heartbeat". Only a snapshot that passed the
  // checks before the heartbeat reaches the tracker. The snapshot returned stays valid until the
  // next call on this client.
  //
  // Every call reads the file; what is unchanged in it since the last read is not parsed again
  // (SnapshotParser), with the same answer as a parse of the whole.
  tide_link::Result<const Snapshot*> poll_snapshot();

  // One tick's view of the game; failures are carried inside, never returned. A snapshot that
  // passed becomes the tick's look at the game, which later questions answer from (see
  // is_effect_applied) until the next delivery, pairing or failed poll.
  kestrune_client_core::GameObservation observe_game();

  // Whether the game holds `effect` now: false without a receipt under its id; "receipt payload
  // mismatch" when the receipt is not this effect; else its permanent state, or
  // "no permanent-state observation" without one. poll_snapshot's errors are passed on.
  //
  // Within a tick's look, the look's snapshot answers, checked as a poll of unchanged bytes
  // would be (its heartbeat against the clock, "waiting for fresh advancing game heartbeat" once
  // stale); otherwise the file is read. A runner step asks about every record it holds, and
  // reading the file for each would cost the step records times the file's size; an answer at
  // most one walk old is as good, since a delivery reads the snapshot itself and the game
  // answers AlreadySatisfied for what it holds.
  //
  // `accepts` is the adapter's own condition on the effect, asked first: false without it. With
  // a nonzero `journal_token` the caller promises that every effect it asks about with the token
  // and the same id equals this one (kestrune_client_core::GameAdapter::is_journal_effect_applied).
  // Once such an effect has matched its receipt, and while the receipts are the very objects they
  // were, neither the condition nor the comparison is asked again: both would give what they gave.
  tide_link::Result<bool> is_effect_applied(const kestrune_client_core::Effect& effect,
                                            std::uint64_t journal_token = 0,
                                            bool (*accepts)(const tide_link::JsonValue&) = nullptr);

  // Delivers `effect` for `identity`: ends the look, checks a freshly read snapshot, publishes
  // command.json with a new attempt and waits, reading ack.json every 10 ms until ack_timeout_ms
  // after the publication, for the acknowledgement of exactly this command, whose outcome it
  // returns unchanged. Every failure is an outcome: NotReady with poll_snapshot's text, Rejected
  // "session mismatch", NotReady "game is not ready; nothing queued", Uncertain "command
  // publication failed: {}", Uncertain "command queued; durable acknowledgement timed out; explicit
  // recovery required".
  kestrune_client_core::EffectOutcome deliver_effect(
      const kestrune_client_core::SessionIdentity& identity,
      const kestrune_client_core::Effect& effect);

  const Profile& profile() const { return profile_; }
  const std::optional<SessionRecord>& session() const { return session_; }
  const Capabilities& capabilities() const { return capabilities_; }
  const HeartbeatTracker& heartbeat_tracker() const { return heartbeat_tracker_; }

 private:
  BridgeClient(tide_link::Env& env, Profile profile, std::unique_ptr<tide_link::OpenFile> lock);

  // Checks 3 to 7 of poll_snapshot; they depend only on the snapshot, the pairing and the
  // capabilities.
  tide_link::Status<std::string> check_snapshot(const Snapshot& snapshot) const;
  // poll_snapshot without touching the look.
  tide_link::Result<const Snapshot*> read_and_check_snapshot();
  // Step 8 of poll_snapshot: the heartbeat of a checked snapshot against the tracker.
  tide_link::Result<const Snapshot*> heartbeat_verdict(const Snapshot& snapshot);
  // The look's snapshot while there is a look, else a poll.
  tide_link::Result<const Snapshot*> snapshot_for_question();
  const Snapshot* cache_snapshot() const;
  std::filesystem::path bridge_file(const char* name) const { return profile_.bridge_dir / name; }

  tide_link::Env* env_;
  Profile profile_;
  std::optional<SessionRecord> session_;
  HeartbeatTracker heartbeat_tracker_;
  Capabilities capabilities_;
  std::unique_ptr<tide_link::OpenFile> lock_;

  // The read buffer and the parser that keeps the last snapshot read.
  struct SnapshotCache;
  std::unique_ptr<SnapshotCache> snapshot_cache_;
  // The last snapshot read passed every check in observe_game, and nothing since (a delivery, a
  // pairing, a capability change, a failed poll) has ended that look.
  bool look_ = false;
};

}  // namespace kestrune_file_bridge
