/*
 * Plays one game run through JSON files that are polled and replaced, with no other channel to the
 * client. A tick takes in the session, moves the player, answers the command, releases a delayed
 * acknowledgement and ends with a snapshot, so later steps see what earlier ones changed. The
 * challenge ties these together: until a session supplies one, commands go unanswered and no
 * snapshot is written. Receipts, held results and apply counts live in memory and are written out
 * whole under the session's save token after each change, which lets a later game object carry on
 * from them. Checked locations, the goal and the fault switches stay in the options and are not
 * saved.
 */
#include "simulated_game/simulated_game.h"

#include <chrono>
#include <utility>

#include "tide_link/env/file_io.h"
#include "tide_link/json/json_reader.h"
#include "tide_link/json/json_writer.h"

namespace test_support {

using tide_link::Err;
using tide_link::JsonArray;
using tide_link::JsonObject;
using tide_link::JsonValue;

namespace {

// An absent file and one that does not parse give the same empty result. For the files polled each
// tick this means "nothing new yet", and the next tick reads again; for a save it means starting
// empty.
std::optional<JsonValue> read_json_file(tide_link::Env& env, const std::filesystem::path& path) {
  auto bytes = tide_link::read_file(env, path);
  if (!bytes) return std::nullopt;
  auto value = tide_link::json_read_document(*bytes);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// A missing member and one that is not a string both come back as "", so callers treat the empty
// text as absent.
std::string string_member(const JsonValue& object, std::string_view key) {
  const JsonValue* member = object.find(key);
  return member != nullptr && member->if_string() != nullptr ? *member->if_string() : "";
}

// " \"<name>\"" for a payload that names its item (the catalog's payloads do), else nothing.
std::string payload_name(const JsonValue& effect) {
  const JsonValue* payload = effect.find("payload");
  const std::string name = payload != nullptr ? string_member(*payload, "name") : "";
  return name.empty() ? "" : " \"" + name + "\"";
}

// Every integer inside `value` written as a float instead: 1 becomes 1.0.
JsonValue integers_as_floats(const JsonValue& value) {
  // Unsigned and signed integers are separate kinds of JsonValue, so both are tried. Strings,
  // booleans, null and numbers that are floats already fall through to the end and are returned as
  // they are.
  if (const auto* u = value.if_unsigned()) return JsonValue(static_cast<double>(*u));
  if (const auto* s = value.if_signed()) return JsonValue(static_cast<double>(*s));
  if (const auto* array = value.if_array()) {
    JsonArray converted;
    for (const auto& element : *array) converted.push_back(integers_as_floats(element));
    return JsonValue(std::move(converted));
  }
  if (const auto* object = value.if_object()) {
    JsonObject converted;
    for (const auto& [key, member] : *object) {
      converted.insert_or_assign(key, integers_as_floats(member));
    }
    return JsonValue(std::move(converted));
  }
  return value;
}

// Replaces `path` whole: a scratch file beside it renamed over it. No flush to the disk: the game
// stands in for a process, and a killed process's writes stay in the page cache.
tide_link::Status<std::string> replace_file(tide_link::Env& env, const std::filesystem::path& path,
                                            std::string_view bytes) {
  // The suffix is appended to the file name, so ack.json is prepared as ack.json.game-tmp in the
  // same folder. Staying in one folder keeps the rename within one file system, where it swaps the
  // file in one step and a reader finds either the old or the new text.
  auto scratch = path;
  scratch += ".game-tmp";
  if (auto made = env.create_directories(path.parent_path()); !made)
    return Err(made.error().text());
  auto file = env.open(scratch, tide_link::OpenOptions::replace_no_follow());
  if (!file) return Err(file.error().text());
  if (auto written = tide_link::write_all(**file, bytes); !written) {
    return Err(written.error().text());
  }
  // Closed before the rename, so that an error reported on closing still leaves the old file in
  // place.
  if (auto closed = (*file)->close(); !closed) return Err(closed.error().text());
  if (auto renamed = env.rename(scratch, path); !renamed) return Err(renamed.error().text());
  return tide_link::ok_status();
}

std::filesystem::path save_file(const std::filesystem::path& save_dir, const std::string& save) {
  // Save tokens are free text: spell them in hex so that any token makes a plain file name.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = "save-";
  // The bytes are taken as unsigned: a negative char would index outside kHex. Two digits per byte
  // keep different tokens apart; "a1" is bytes 61 and 31 in hex and becomes save-6131.json.
  for (unsigned char c : save) {
    name.push_back(kHex[c >> 4]);
    name.push_back(kHex[c & 15]);
  }
  return save_dir / (name + ".json");
}

}  // namespace

SimulatedGame::SimulatedGame(tide_link::Env& env, SimulatedGameOptions options)
    : env_(env), options_(std::move(options)), boot_(options_.boot) {
  // boot_ is copied from options_, not from the moved-from parameter; this relies on options_
  // being declared before boot_ in the class.
  if (boot_.empty()) restart_boot();
}

// The counter is shared by all games in the process, so two calls that read the same clock value
// still get different texts. Commands that name the earlier boot go unanswered from then on.
void SimulatedGame::restart_boot() {
  static std::uint64_t restarts = 0;
  boot_ = "game-" + std::to_string(env_.process_id()) + "-" +
          std::to_string(env_.wall_now().time_since_epoch().count()) + "-" +
          std::to_string(restarts++);
}

// Stops at the first failure or crash and hands it back; a count of zero or less runs nothing and
// reports kRunning.
tide_link::Result<TickResult> SimulatedGame::run_ticks(int ticks) {
  for (int i = 0; i < ticks; ++i) {
    auto result = tick();
    if (!result || *result == TickResult::kCrashed) return result;
  }
  return TickResult::kRunning;
}

tide_link::Result<TickResult> SimulatedGame::tick() {
  adopt_session();
  play_locations();
  auto answered = answer_command();
  // A crash leaves here before the heartbeat and the closing snapshot, so nothing more is written,
  // as with a killed process.
  if (!answered || *answered == TickResult::kCrashed) return answered;
  if (pending_ack_) {
    // The tick that queued the acknowledgement passes here too and counts as the first. With a
    // delay of 2, tick 10 applies and lowers 2 to 1, tick 11 lowers it to 0, and tick 12 writes.
    if (pending_ack_->due_in_ticks == 0) {
      if (auto written = write_ack(pending_ack_->ack); !written) return Err(written.error());
      pending_ack_.reset();
    } else {
      --pending_ack_->due_in_ticks;
    }
  }
  // A heartbeat frozen from the start still reaches 1 and stays there. Ticks before the first
  // session count as well, although they publish nothing.
  if (!options_.faults.frozen_heartbeat || heartbeat_ == 0) ++heartbeat_;
  if (auto written = write_snapshot(); !written) return Err(written.error());
  return TickResult::kRunning;
}

void SimulatedGame::adopt_session() {
  auto session = read_json_file(env_, options_.bridge_dir / "session.json");
  if (!session) return;
  const std::string challenge = string_member(*session, "challenge");
  // The challenge alone marks a session as new: other members changed under the same challenge are
  // not taken up.
  if (challenge == challenge_) return;
  previous_challenge_ = challenge_;
  challenge_ = challenge;
  contract_ = string_member(*session, "contract");
  const JsonValue* identity = session->find("identity");
  identity_ = identity != nullptr ? *identity : JsonValue();
  const std::string save = string_member(identity_, "save");
  // Pairing again with the same save keeps the state in memory; another token replaces it.
  if (save != save_) load_save(save);
}

void SimulatedGame::tell(const std::string& line) const {
  if (options_.on_event) options_.on_event(line);
}

void SimulatedGame::play_locations() {
  // The player moves on only in a paired, running game.
  if (challenge_.empty() || !options_.ready) return;
  const auto& plan = options_.locations_to_check;
  // Turns false once the goal is reached, by play or by set_goal, and with the plan used up the
  // method then does nothing more.
  const bool goal_due = options_.goal_after_checks && !options_.goal;
  if (next_location_ >= plan.size() && !goal_due) return;
  // With 3 ticks per check and the plan 7, 9, location 7 is checked on the third paired and ready
  // tick, 9 on the sixth, and the goal follows on the ninth. Ticks spent unready are not counted,
  // but the count so far is kept. An interval of 0 acts like 1.
  if (++ticks_since_check_ < options_.ticks_per_check) return;
  ticks_since_check_ = 0;
  if (next_location_ < plan.size()) {
    const std::int64_t id = plan[next_location_++];
    // An id that is already checked still uses up its interval and is told again, though the set
    // does not change.
    options_.checked_locations.insert(id);
    tell("checked location " + std::to_string(id));
  } else {
    options_.goal = true;
    tell("goal reached");
  }
}

tide_link::Status<std::string> SimulatedGame::lose_result(const std::string& effect_id) {
  // Marked false, not erased, and the receipt is left alone. The next new attempt with the same
  // effect therefore takes the applying branch of answer_command() and is told as "restored".
  state_.permanent_states[effect_id] = false;
  return persist_save();
}

tide_link::Status<std::string> SimulatedGame::hold_receipt(const JsonValue& effect,
                                                           std::optional<bool> present) {
  const std::string id = string_member(effect, "id");
  // Unlike answer_command(), this overwrites a receipt that is already there, which is how a test
  // sets up a conflicting one.
  state_.receipts[id] = effect;
  if (present) {
    state_.permanent_states[id] = *present;
  } else {
    state_.permanent_states.erase(id);
  }
  return persist_save();
}

void SimulatedGame::load_save(const std::string& save) {
  save_ = save;
  // Cleared before reading, so nothing of the previous save shows through when the new one has no
  // file yet or lacks a table.
  state_ = SaveState{};
  auto stored = read_json_file(env_, save_file(options_.save_dir, save));
  if (!stored) return;
  if (const auto* receipts = stored->find("receipts"); receipts && receipts->if_object()) {
    for (const auto& [id, effect] : *receipts->if_object()) state_.receipts[id] = effect;
  }
  if (const auto* states = stored->find("permanent_states"); states && states->if_object()) {
    for (const auto& [id, held] : *states->if_object()) {
      // Anything but a true boolean counts as not held, so the effect can be applied again.
      state_.permanent_states[id] = held.if_bool() != nullptr && *held.if_bool();
    }
  }
  if (const auto* applied = stored->find("applied"); applied && applied->if_object()) {
    for (const auto& [id, count] : *applied->if_object()) {
      state_.applied[id] = count.if_unsigned() != nullptr ? *count.if_unsigned() : 0;
    }
  }
}

tide_link::Result<TickResult> SimulatedGame::answer_command() {
  auto command = read_json_file(env_, options_.bridge_dir / "command.json");
  if (!command) return TickResult::kRunning;
  const std::string attempt = string_member(*command, "attempt");
  // command.json stays in place after it is answered, so the attempt text is what keeps the next
  // tick from answering it again. Just the latest attempt is remembered, and not in the save.
  if (attempt.empty() || attempt == last_seen_attempt_) return TickResult::kRunning;
  // Noted before the checks below: a command turned away there is not looked at again until its
  // attempt changes.
  last_seen_attempt_ = attempt;
  // A command for another pairing or another run of the game is not ours to answer.
  if (string_member(*command, "challenge") != challenge_ ||
      string_member(*command, "boot") != boot_) {
    return TickResult::kRunning;
  }
  const JsonValue* effect = command->find("effect");
  if (effect == nullptr) return TickResult::kRunning;
  const std::string id = string_member(*effect, "id");
  ++commands_answered_;

  // Only a result the game holds now is satisfied; a receipt whose result was lost is applied
  // again, keeping the receipt. A receipt is never replaced: one that holds another effect than
  // the command's leaves the command unapplied.
  const auto receipt = state_.receipts.find(id);
  const bool has_receipt = receipt != state_.receipts.end();
  const auto held = state_.permanent_states.find(id);
  const std::string name = payload_name(*effect);
  JsonValue outcome;
  // The order of the cases matters. A conflicting receipt comes first, so a held result cannot
  // hide it. A held result comes before the fault switches and readiness, so an effect the game
  // has is confirmed even while it refuses others or is not ready.
  if (has_receipt && receipt->second != *effect) {
    outcome = JsonValue(JsonObject{{"NotReady", JsonValue("the save holds another receipt")}});
    tell("holds another receipt for " + id + name);
  } else if (has_receipt && held != state_.permanent_states.end() && held->second) {
    outcome = JsonValue("AlreadySatisfied");
    tell("already holds " + id + name);
  } else if (!options_.faults.reject_with.empty()) {
    outcome = JsonValue(JsonObject{{"Rejected", JsonValue(options_.faults.reject_with)}});
    tell("refused " + id + name);
  } else if (!options_.faults.uncertain_with.empty()) {
    outcome = JsonValue(JsonObject{{"Uncertain", JsonValue(options_.faults.uncertain_with)}});
    tell("unsure of " + id + name);
  } else if (!options_.ready) {
    // This attempt is used up; the effect is tried again when a command with a new attempt
    // arrives.
    outcome = JsonValue(JsonObject{{"NotReady", JsonValue("game is not ready")}});
    tell("not ready for " + id + name);
  } else {
    if (!has_receipt) {
      state_.receipts[id] =
          options_.faults.float_in_receipts ? integers_as_floats(*effect) : *effect;
    }
    state_.permanent_states[id] = true;
    // Counts restorations too: an effect applied, lost through lose_result() and applied again
    // stands at 2, while an AlreadySatisfied answer leaves the count alone.
    ++state_.applied[id];
    // Recorded in the save and the snapshot before anyone hears of it.
    if (auto saved = persist_save(); !saved) return Err(saved.error());
    // Carries the heartbeat of the previous tick, since tick() raises it later. A tick that
    // applies an effect at heartbeat 4 publishes 4 here and 5 at its end.
    if (auto published = write_snapshot(); !published) return Err(published.error());
    // has_receipt was read before the insertion above, so it still tells a first application from
    // a restored one.
    tell((has_receipt ? "restored " : "applied ") + id + name);
    // Save and snapshot hold the effect but no acknowledgement exists. A game started again on
    // this save answers AlreadySatisfied when the effect is sent to it anew.
    if (options_.faults.crash_after_apply) return TickResult::kCrashed;
    outcome = JsonValue("Applied");
  }

  JsonObject ack;
  // Copied from the command as they came, so the acknowledgement names exactly what it answers; a
  // key the command lacks is left out.
  for (const char* key : {"version", "challenge", "boot", "attempt", "identity", "effect"}) {
    if (const JsonValue* member = command->find(key)) ack.insert_or_assign(key, *member);
  }
  ack.insert_or_assign("outcome", std::move(outcome));
  if (options_.faults.wrong_attempt) ack.insert_or_assign("attempt", JsonValue(attempt + "-x"));
  if (options_.faults.extra_ack_key) ack.insert_or_assign("note", JsonValue("extra"));
  if (options_.faults.no_ack) return TickResult::kRunning;
  if (options_.faults.ack_delay_ticks > 0) {
    // There is one slot: a later delayed acknowledgement takes the place of one still waiting.
    pending_ack_ = PendingAck{options_.faults.ack_delay_ticks, JsonValue(std::move(ack))};
    return TickResult::kRunning;
  }
  if (auto written = write_ack(JsonValue(std::move(ack))); !written) return Err(written.error());
  return TickResult::kRunning;
}

tide_link::Status<std::string> SimulatedGame::write_snapshot() {
  if (challenge_.empty()) return tide_link::ok_status();  // nobody paired with us yet
  const auto& caps = options_.capabilities;
  JsonArray locations;
  for (std::int64_t id : options_.checked_locations) locations.emplace_back(id);
  JsonObject receipts;
  for (const auto& [id, effect] : state_.receipts) receipts.insert_or_assign(id, effect);
  JsonObject states;
  for (const auto& [id, held] : state_.permanent_states) states.insert_or_assign(id, held);
  // During the first pairing there is no previous challenge, so the fault has no effect until a
  // second session is adopted.
  const std::string& challenge = options_.faults.stale_challenge && !previous_challenge_.empty()
                                     ? previous_challenge_
                                     : challenge_;
  JsonObject snapshot{
      {"version", JsonValue(1)},
      {"contract", JsonValue(contract_)},
      {"challenge", JsonValue(challenge)},
      {"identity", identity_},
      {"boot", JsonValue(boot_)},
      {"heartbeat", JsonValue(heartbeat_)},
      {"capabilities", JsonValue(JsonObject{{"locations", caps.locations},
                                            {"goal", caps.goal},
                                            {"death_link", caps.death_link},
                                            {"permanent_effects", caps.permanent_effects},
                                            {"repeatable_effects", caps.repeatable_effects}})},
      {"ready", JsonValue(options_.ready)},
      {"checked_locations", JsonValue(std::move(locations))},
      {"goal", JsonValue(options_.goal)},
      {"receipts", JsonValue(std::move(receipts))},
      {"permanent_states", JsonValue(std::move(states))},
  };
  if (options_.faults.extra_snapshot_key) snapshot.insert_or_assign("fps", JsonValue(60));
  // Runs after every other change, so the test's edit has the last word on what is written.
  if (options_.edit_snapshot) options_.edit_snapshot(snapshot);
  std::string bytes;
  tide_link::json_write_value(bytes, JsonValue(std::move(snapshot)));
  const auto path = options_.bridge_dir / "snapshot.json";
  if (options_.faults.half_written_snapshot) {
    // Written in place and cut short, as a game that does not replace its file whole would be
    // caught by a reader halfway.
    options_.faults.half_written_snapshot = false;
    // The switch was cleared above, so one snapshot is cut: 301 bytes leave 150. If this is the
    // snapshot written while applying an effect, the one at the end of the same tick already
    // replaces it whole.
    auto file = env_.open(path, {tide_link::OpenOptions::Access::kWrite, true, true, false});
    if (!file) return Err(file.error().text());
    if (auto written =
            tide_link::write_all(**file, std::string_view(bytes).substr(0, bytes.size() / 2));
        !written) {
      return Err(written.error().text());
    }
    return tide_link::ok_status();
  }
  return replace_file(env_, path, bytes);
}

tide_link::Status<std::string> SimulatedGame::write_ack(const JsonValue& ack) {
  std::string bytes;
  tide_link::json_write_value(bytes, ack);
  return replace_file(env_, options_.bridge_dir / "ack.json", bytes);
}

tide_link::Status<std::string> SimulatedGame::persist_save() {
  JsonObject receipts;
  for (const auto& [id, effect] : state_.receipts) receipts.insert_or_assign(id, effect);
  JsonObject states;
  for (const auto& [id, held] : state_.permanent_states) states.insert_or_assign(id, held);
  JsonObject applied;
  for (const auto& [id, count] : state_.applied) applied.insert_or_assign(id, count);
  std::string bytes;
  tide_link::json_write_value(
      bytes, JsonValue(JsonObject{{"receipts", JsonValue(std::move(receipts))},
                                  {"permanent_states", JsonValue(std::move(states))},
                                  {"applied", JsonValue(std::move(applied))}}));
  return replace_file(env_, save_file(options_.save_dir, save_), bytes);
}

// Needs no game object and reads through posix_env(), so a test can ask about a game in another
// process. A missing or unreadable save, an unknown effect and a count that is not an unsigned
// number all give 0.
std::uint64_t SimulatedGame::applied_count(const std::filesystem::path& save_dir,
                                           const std::string& save, const std::string& effect_id) {
  auto stored = read_json_file(tide_link::posix_env(), save_file(save_dir, save));
  if (!stored) return 0;
  const JsonValue* applied = stored->find("applied");
  const JsonValue* count = applied != nullptr ? applied->find(effect_id) : nullptr;
  return count != nullptr && count->if_unsigned() != nullptr ? *count->if_unsigned() : 0;
}

}  // namespace test_support
