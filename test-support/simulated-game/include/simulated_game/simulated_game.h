#pragma once
// A stand-in for the game process on the other side of the file bridge, for tests. It plays the
// game's part as the client relies on it: it adopts session.json (the one in the folder when it
// starts, and each new one), publishes snapshot.json with a rising heartbeat from 1 and one boot
// per game run, answers each new command once, records the receipt (the command's effect as it
// came) and permanent state in its save and its snapshot before it writes ack.json, for a new
// effect and a restored one alike, answers AlreadySatisfied only for an effect whose result the
// save holds now (a receipt whose result was lost is applied again), never replaces a receipt (a
// command whose effect differs from the receipt under its id is answered NotReady and changes
// nothing), and keeps its saves (receipts, permanent states and how often each effect was
// applied) in files that outlive a restart. It can also play through a list of locations,
// checking one after another, and reach its goal after them.
//
// It reads the client's documents as plain JSON values, not through the client's readers, so
// that a fault on one side is not mirrored on the other.
//
// Switches in `faults` make it misbehave in the ways a real game can. One thread at a time;
// a test either calls tick() itself or lets the fake-game program call it in another process.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrune_file_bridge/capabilities.h"
#include "tide_link/env/env.h"
#include "tide_link/json/json_value.h"
#include "tide_link/result.h"

namespace test_support {

struct GameFaults {
  bool no_ack = false;                 // apply and record, never acknowledge
  std::uint32_t ack_delay_ticks = 0;   // acknowledge only this many ticks after applying
  bool wrong_attempt = false;          // the acknowledgement names another attempt
  bool frozen_heartbeat = false;       // the heartbeat stops rising
  bool stale_challenge = false;        // keep answering the previous pairing's challenge
  bool extra_snapshot_key = false;     // an undeclared top-level key in snapshot.json
  bool extra_ack_key = false;          // an undeclared top-level key in ack.json
  bool half_written_snapshot = false;  // the next snapshot is written in place, cut in half
  bool float_in_receipts = false;      // integers of receipt payloads recorded as floats (1.0)
  bool crash_after_apply = false;      // stop after recording an effect, before acknowledging
  // Non-empty: each effect the game does not hold is answered {"Rejected": text}, or
  // {"Uncertain": text}, and nothing is applied or recorded.
  std::string reject_with;
  std::string uncertain_with;
};

struct SimulatedGameOptions {
  std::filesystem::path bridge_dir;
  std::filesystem::path save_dir;  // one file per save token
  std::string boot;                // empty: made from the process id and the clock
  kestrune_file_bridge::Capabilities capabilities;
  bool ready = true;
  std::set<std::int64_t> checked_locations;
  bool goal = false;
  // Played once paired and ready: every `ticks_per_check` ticks the next of these locations
  // joins the checked ones; with `goal_after_checks` the goal is reached one interval after the
  // last of them.
  std::vector<std::int64_t> locations_to_check;
  std::uint32_t ticks_per_check = 1;
  bool goal_after_checks = false;
  GameFaults faults;
  // Told each thing the game does (applies, restores, refuses, checks, reaches its goal), in a
  // line of text for a person to read; unset: nothing is told.
  std::function<void(std::string_view)> on_event;
  // Changes each snapshot just before it is written, for a test that plays a game writing its
  // snapshots otherwise; unset: written as the game holds them.
  std::function<void(tide_link::JsonObject&)> edit_snapshot;
};

enum class TickResult {
  kRunning,
  kCrashed,  // crash_after_apply fired: the game stops here, as a killed process would
};

class SimulatedGame {
 public:
  // `env` serves the game's own files; it must outlive the game.
  SimulatedGame(tide_link::Env& env, SimulatedGameOptions options);

  // One turn of the game loop: adopt a changed session.json, answer a new command, write due
  // late acknowledgements, raise the heartbeat and publish snapshot.json. Fails only when the
  // game's own files cannot be written.
  tide_link::Result<TickResult> tick();

  // Runs tick() until `ticks` turns have passed or the game crashed.
  tide_link::Result<TickResult> run_ticks(int ticks);

  GameFaults& faults() { return options_.faults; }
  void set_ready(bool ready) { options_.ready = ready; }
  void set_checked_locations(std::set<std::int64_t> ids) { options_.checked_locations = ids; }
  void set_goal(bool goal) { options_.goal = goal; }
  void set_capabilities(kestrune_file_bridge::Capabilities c) { options_.capabilities = c; }
  void set_edit_snapshot(std::function<void(tide_link::JsonObject&)> edit) {
    options_.edit_snapshot = std::move(edit);
  }
  // A new boot text, as if the game had been restarted (its saves stay).
  void restart_boot();
  // The game loses the result of `effect_id` but keeps its receipt, as a rolled-back save or an
  // item consumed by a bug would leave it; written to the save and shown in the next snapshot.
  // Fails when the save cannot be written.
  tide_link::Status<std::string> lose_result(const std::string& effect_id);
  // The save holds `effect` as the receipt under its id, as a save brought from another run
  // would, with `present` as its permanent state (none: no entry). Written to the save and shown
  // in the next snapshot; call it once the game has adopted a session. Fails when the save
  // cannot be written.
  tide_link::Status<std::string> hold_receipt(const tide_link::JsonValue& effect,
                                              std::optional<bool> present);

  const std::string& boot() const { return boot_; }
  std::uint64_t heartbeat() const { return heartbeat_; }
  // The challenge of the session.json the game adopted last; empty before any.
  const std::string& adopted_challenge() const { return challenge_; }
  // Commands answered (or applied without answer) so far by this game object.
  std::uint64_t commands_answered() const { return commands_answered_; }

  // How often the save `save` applied the effect `effect_id`, read from the save file.
  static std::uint64_t applied_count(const std::filesystem::path& save_dir, const std::string& save,
                                     const std::string& effect_id);

 private:
  struct SaveState {
    std::map<std::string, tide_link::JsonValue> receipts;  // effect id -> whole effect
    std::map<std::string, bool> permanent_states;
    std::map<std::string, std::uint64_t> applied;
  };
  struct PendingAck {
    std::uint32_t due_in_ticks;
    tide_link::JsonValue ack;
  };

  void adopt_session();
  void play_locations();
  void tell(const std::string& line) const;
  tide_link::Result<TickResult> answer_command();
  tide_link::Status<std::string> write_snapshot();
  tide_link::Status<std::string> write_ack(const tide_link::JsonValue& ack);
  tide_link::Status<std::string> persist_save();
  void load_save(const std::string& save);

  tide_link::Env& env_;
  SimulatedGameOptions options_;
  std::string boot_;
  std::uint64_t heartbeat_ = 0;

  // The adopted pairing; the previous challenge serves the stale-challenge fault.
  std::string contract_;
  std::string challenge_;
  std::string previous_challenge_;
  tide_link::JsonValue identity_;
  std::string save_;
  SaveState state_;

  std::string last_seen_attempt_;
  std::uint64_t commands_answered_ = 0;
  std::optional<PendingAck> pending_ack_;

  std::size_t next_location_ = 0;
  std::uint32_t ticks_since_check_ = 0;
};

}  // namespace test_support
