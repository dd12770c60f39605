#pragma once
// A game for tests, behind the runner's GameAdapter interface. It keeps a ledger of every effect
// it applied, in order, so that a test can tell whether an item was applied once, twice or never.
// With a ledger file the ledger is appended to that file at each application and read back at
// construction, so a game state survives a process that is killed and started again.
//
// By default: every item maps to a permanent effect with payload {"item": <id>}; pairing pairs
// the game with the server's slot and the configured save; the game is ready, reports no
// checked locations and no goal; an effect is held once it is in the ledger and not revoked;
// a delivery applies the effect (Applied) or answers AlreadySatisfied when it is held.
//
// Single-threaded, like the runner that calls it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kestrune_client_core/game_adapter.h"

namespace test_support {

using kestrune_client_core::Effect;
using kestrune_client_core::EffectOutcome;
using kestrune_client_core::GameObservation;
using kestrune_client_core::GameReadiness;
using kestrune_client_core::HistoryItem;
using kestrune_client_core::ItemMapping;
using kestrune_client_core::LocationSet;
using kestrune_client_core::ServerSlotIdentity;
using kestrune_client_core::SessionIdentity;

class TestGameAdapter final : public kestrune_client_core::GameAdapter {
 public:
  using MappingRule =
      std::function<tide_link::Result<std::optional<ItemMapping>>(const HistoryItem&)>;
  using DeliverHook = std::function<void(const SessionIdentity&, const Effect&)>;

  struct Options {
    std::string save = "save-1";
    // Where the ledger lives across processes; none keeps it in memory only.
    std::optional<std::filesystem::path> ledger_path;
  };

  TestGameAdapter();
  explicit TestGameAdapter(Options options);

  // The mapping every item gets by default: permanent, payload {"item": item_id}.
  static ItemMapping default_mapping(std::int64_t item_id);

  // --- what the game reports and how it answers ---
  void set_mapping_rule(MappingRule rule) { mapping_rule_ = std::move(rule); }
  // Whether the adapter promises a mapping that never changes (item_mappings_fixed).
  void set_mappings_fixed(bool fixed) { mappings_fixed_ = fixed; }
  void set_readiness(GameReadiness readiness) { readiness_ = std::move(readiness); }
  void set_checked_locations(tide_link::Result<LocationSet> locations);
  void set_goal(tide_link::Result<bool> goal);
  // What observe_game reports as identity instead of the identity it was paired with.
  void set_reported_identity(std::optional<tide_link::Result<SessionIdentity>> identity);
  void set_slot_data_failure(std::optional<std::string> text) {
    slot_data_failure_ = std::move(text);
  }
  void set_session_failure(std::optional<std::string> text) { session_failure_ = std::move(text); }
  // The save pairing reports (the configured one unless changed).
  void set_save(std::string save) { save_ = std::move(save); }
  // Adds to the team that pairing reports, to play a game paired with another session.
  void set_paired_team_offset(std::uint32_t offset) { paired_team_offset_ = offset; }
  void set_is_applied_failure(std::optional<std::string> text) {
    is_applied_failure_ = std::move(text);
  }
  // The next deliveries answer these outcomes in turn; a scripted Applied applies the effect,
  // every other scripted outcome leaves the game unchanged.
  void script_outcome(EffectOutcome outcome) { scripted_.push_back(std::move(outcome)); }
  // Called at the start of every delivery, before the game changes.
  void set_before_deliver(DeliverHook hook) { before_deliver_ = std::move(hook); }
  // Called right after the game applied an effect, before the delivery returns.
  void set_after_apply(DeliverHook hook) { after_apply_ = std::move(hook); }
  // The game holds the effect from before (no ledger entry: this game did not apply it).
  void grant(const std::string& effect_id) {
    granted_.insert(effect_id);
    revoked_.erase(effect_id);
  }
  // The game no longer holds the effect (as after a reload of an older save).
  void revoke(const std::string& effect_id) { revoked_.insert(effect_id); }

  // --- what happened ---
  // Every application, in order, including those read from the ledger file.
  const std::vector<std::string>& ledger() const { return ledger_; }
  std::size_t times_applied(const std::string& effect_id) const;
  std::size_t deliver_calls() const { return deliver_calls_; }
  std::size_t is_applied_calls() const { return is_applied_calls_; }
  // The journal token of every question, in order (zero for a question without one).
  const std::vector<std::uint64_t>& journal_tokens() const { return journal_tokens_; }
  std::size_t observe_calls() const { return observe_calls_; }
  std::size_t pairing_calls() const { return pairing_calls_; }
  std::size_t lookup_calls() const { return lookup_calls_; }
  const std::optional<SessionIdentity>& paired_identity() const { return paired_; }

  // --- GameAdapter ---
  tide_link::Status<> check_slot_data_against_patch(const tide_link::JsonValue& slot_data) override;
  tide_link::Result<SessionIdentity> check_session_against_patch(
      const ServerSlotIdentity& server, const tide_link::JsonValue& slot_data) override;
  tide_link::Result<std::optional<ItemMapping>> lookup_item_mapping(
      const HistoryItem& item) override;
  tide_link::Result<bool> is_effect_applied(const Effect& effect) override;
  tide_link::Result<bool> is_journal_effect_applied(const Effect& effect,
                                                    std::uint64_t journal_token) override;
  EffectOutcome deliver_effect(const SessionIdentity& session, const Effect& effect) override;
  GameObservation observe_game() override;
  bool item_mappings_fixed() const override { return mappings_fixed_; }

 private:
  bool holds(const std::string& effect_id) const;
  void apply(const SessionIdentity& session, const Effect& effect);

  Options options_;
  std::string save_;
  MappingRule mapping_rule_;
  GameReadiness readiness_ = GameReadiness::ready();
  tide_link::Result<LocationSet> checked_locations_ = LocationSet{};
  tide_link::Result<bool> goal_ = false;
  std::optional<tide_link::Result<SessionIdentity>> reported_identity_;
  std::optional<std::string> slot_data_failure_;
  std::optional<std::string> session_failure_;
  std::uint32_t paired_team_offset_ = 0;
  std::optional<std::string> is_applied_failure_;
  std::vector<std::uint64_t> journal_tokens_;
  std::deque<EffectOutcome> scripted_;
  DeliverHook before_deliver_;
  DeliverHook after_apply_;
  std::set<std::string> granted_;
  std::set<std::string> revoked_;
  std::optional<SessionIdentity> paired_;
  std::vector<std::string> ledger_;
  std::map<std::string, std::size_t> applications_;  // the ledger counted by effect id
  std::size_t deliver_calls_ = 0;
  std::size_t is_applied_calls_ = 0;
  std::size_t observe_calls_ = 0;
  std::size_t pairing_calls_ = 0;
  std::size_t lookup_calls_ = 0;
  bool mappings_fixed_ = false;
};

}  // namespace test_support
