/*
 * Plays the game's side in tests: it answers pairing, mapping, query and delivery calls from
 * values a test has set, and counts those calls. Applied effects go into an in-memory ledger and a
 * count per id, and also into a file when a ledger path is given, so an adapter built later on the
 * same path starts out holding them. Delivery and the is-applied queries share one test of whether
 * an effect is held, in which a revocation outweighs the recorded applications. Observation
 * reports the identity of the last successful pairing unless a test has set another.
 */
#include "test_game_adapter/test_game_adapter.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

namespace test_support {

using tide_link::Err;

TestGameAdapter::TestGameAdapter() : TestGameAdapter(Options{}) {}

// save_ is read from options_, not from the moved-from parameter, so options_ must stay declared
// before save_.
TestGameAdapter::TestGameAdapter(Options options)
    : options_(std::move(options)), save_(options_.save) {
  mapping_rule_ = [](const HistoryItem& item) -> tide_link::Result<std::optional<ItemMapping>> {
    return std::optional<ItemMapping>(default_mapping(item.item_id));
  };
  // A file that does not exist yet yields no lines and leaves the ledger empty. Repeats are kept:
  // lines a, b, a give three ledger entries and a count of 2 for a.
  if (options_.ledger_path) {
    std::ifstream in(*options_.ledger_path);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      ledger_.push_back(line);
      ++applications_[line];
    }
  }
}

ItemMapping TestGameAdapter::default_mapping(std::int64_t item_id) {
  tide_link::JsonObject payload;
  payload.insert_or_assign("item", tide_link::JsonValue(item_id));
  return ItemMapping{kestrune_client_core::EffectKind::Permanent,
                     tide_link::JsonValue(std::move(payload))};
}

void TestGameAdapter::set_checked_locations(tide_link::Result<LocationSet> locations) {
  checked_locations_ = std::move(locations);
}

void TestGameAdapter::set_goal(tide_link::Result<bool> goal) { goal_ = std::move(goal); }

void TestGameAdapter::set_reported_identity(
    std::optional<tide_link::Result<SessionIdentity>> identity) {
  reported_identity_ = std::move(identity);
}

std::size_t TestGameAdapter::times_applied(const std::string& effect_id) const {
  auto found = applications_.find(effect_id);
  return found == applications_.end() ? 0 : found->second;
}

bool TestGameAdapter::holds(const std::string& effect_id) const {
  // Must come first, since a revoked effect can still have its count in applications_.
  if (revoked_.contains(effect_id)) return false;
  return granted_.contains(effect_id) || applications_.contains(effect_id);
}

void TestGameAdapter::apply(const SessionIdentity& session, const Effect& effect) {
  ledger_.push_back(effect.id);
  ++applications_[effect.id];
  // A new application ends an earlier revocation, so holds() is true for this id again.
  revoked_.erase(effect.id);
  if (options_.ledger_path) {
    // Written through at once: a process killed after this line still leaves the entry.
    std::ofstream out(*options_.ledger_path, std::ios::app);
    out << effect.id << '\n';
    out.flush();
    // Going on would leave memory and file in disagreement, and an adapter built later from the
    // file would not know of this application.
    if (!out) {
      std::cerr << "test game cannot append to its ledger " << *options_.ledger_path << '\n';
      std::abort();
    }
  }
  if (after_apply_) after_apply_(session, effect);
}

tide_link::Status<> TestGameAdapter::check_slot_data_against_patch(const tide_link::JsonValue&) {
  if (slot_data_failure_) return Err(*slot_data_failure_);
  return tide_link::ok_status();
}

tide_link::Result<SessionIdentity> TestGameAdapter::check_session_against_patch(
    const ServerSlotIdentity& server, const tide_link::JsonValue&) {
  ++pairing_calls_;
  if (session_failure_) return Err(*session_failure_);
  // Reached only without a scripted failure, so a failed call leaves the earlier pairing in place.
  // The offset shifts only the team: server team 1 with offset 1 is reported as team 2.
  paired_ = SessionIdentity{server.game, server.seed, server.team + paired_team_offset_,
                            server.slot, save_};
  return *paired_;
}

tide_link::Result<std::optional<ItemMapping>> TestGameAdapter::lookup_item_mapping(
    const HistoryItem& item) {
  ++lookup_calls_;
  return mapping_rule_(item);
}

tide_link::Result<bool> TestGameAdapter::is_effect_applied(const Effect& effect) {
  return is_journal_effect_applied(effect, 0);
}

tide_link::Result<bool> TestGameAdapter::is_journal_effect_applied(const Effect& effect,
                                                                   std::uint64_t journal_token) {
  ++is_applied_calls_;
  // Recorded before the failure check, so failed queries are counted too; is_effect_applied()
  // shows up here as token 0.
  journal_tokens_.push_back(journal_token);
  if (is_applied_failure_) return Err(*is_applied_failure_);
  return holds(effect.id);
}

EffectOutcome TestGameAdapter::deliver_effect(const SessionIdentity& session,
                                              const Effect& effect) {
  ++deliver_calls_;
  // Runs before the script and holds() are consulted, so what the hook changes in them decides
  // this same delivery.
  if (before_deliver_) before_deliver_(session, effect);
  // Scripted outcomes are used up one per call and bypass holds(): a scripted Applied for an
  // effect already applied once raises its count to 2, while the other kinds leave the ledger
  // alone.
  if (!scripted_.empty()) {
    EffectOutcome outcome = std::move(scripted_.front());
    scripted_.pop_front();
    if (outcome.kind() == EffectOutcome::Kind::Applied) apply(session, effect);
    return outcome;
  }
  if (holds(effect.id)) return EffectOutcome::already_satisfied();
  apply(session, effect);
  return EffectOutcome::applied();
}

GameObservation TestGameAdapter::observe_game() {
  ++observe_calls_;
  tide_link::Result<SessionIdentity> identity =
      reported_identity_ ? *reported_identity_
      : paired_          ? tide_link::Result<SessionIdentity>(*paired_)
                         : tide_link::Result<SessionIdentity>(Err(std::string("game not paired")));
  return GameObservation{checked_locations_, std::move(identity), readiness_, goal_};
}

}  // namespace test_support
