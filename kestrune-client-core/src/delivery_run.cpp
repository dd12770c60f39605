#include "kestrune_client_core/delivery_run.h"

#include <optional>

namespace kestrune_client_core {

using tide_link::Err;

tide_link::Result<GameObservation, EffectError> observe_for_journal(const DeliveryJournal& journal,
                                                                    GameAdapter& adapter) {
  GameObservation observation = adapter.observe_game();
  auto distrust = [&observation](const std::string& why) {
    observation.checked_locations = Err(why);
    observation.goal = Err(why);
  };
  if (!observation.identity) {
    distrust("session identity unknown");
    return observation;
  }
  if (*observation.identity != journal.identity) return Err(EffectError::session_mismatch());
  if (!observation.ready.is_ready()) distrust("game not ready");
  return observation;
}

namespace {

// Checkpoints `record` and only then puts it into the journal in memory.
tide_link::Status<EffectError> write_then_set(DeliveryJournal& journal, HostStore& store,
                                              DeliveryRecord record) {
  auto written = store.checkpoint(journal.identity, record);
  if (!written) return Err(EffectError::checkpoint_failed(written.error()));
  std::string id = record.effect.id;
  journal.records.insert_or_assign(std::move(id), std::move(record));
  return tide_link::ok_status();
}

// What examining one record gave: its outcome, and whether the record takes the state that the
// outcome leads to (a failed is-applied question leaves the record as it is).
struct Examined {
  EffectOutcome outcome;
  bool settles_record = true;
};

// Examines one record; nullopt when it is skipped without an outcome. Delivers the effect when
// the game lacks it, after the write-ahead checkpoint.
tide_link::Result<std::optional<Examined>, EffectError> examine(DeliveryJournal& journal,
                                                                GameAdapter& adapter,
                                                                HostStore& store,
                                                                const DeliveryRecord& record,
                                                                std::uint64_t journal_token) {
  using Kind = DeliveryState::Kind;
  const Kind state = record.state.kind();
  if (state == Kind::Rejected) return std::optional<Examined>();
  if (record.effect.kind == EffectKind::Repeatable) {
    if (state != Kind::Pending) return std::optional<Examined>();
    return std::optional(Examined{EffectOutcome::rejected("effect kind unsupported by adapter")});
  }
  auto held = adapter.is_journal_effect_applied(record.effect, journal_token);
  if (!held) return std::optional(Examined{EffectOutcome::not_ready(held.error()), false});
  if (*held) return std::optional(Examined{EffectOutcome::already_satisfied()});

  Effect effect = record.effect;  // the journal's record is replaced by the write-ahead
  auto written = write_then_set(
      journal, store,
      DeliveryRecord{effect, DeliveryState::uncertain(std::string(kWriteAheadReason))});
  if (!written) return Err(written.error());
  return std::optional(Examined{adapter.deliver_effect(journal.identity, effect)});
}

}  // namespace

tide_link::Result<DeliveryReport, EffectError> run_deliveries(DeliveryJournal& journal,
                                                              GameAdapter& adapter,
                                                              HostStore& store,
                                                              std::vector<DeliveryOutcome> spare,
                                                              std::uint64_t journal_token) {
  auto observation = observe_for_journal(journal, adapter);
  if (!observation) return Err(observation.error());
  DeliveryReport report{std::move(*observation), std::move(spare)};
  std::vector<DeliveryOutcome>& outcomes = report.outcomes;
  std::size_t reported = 0;
  const auto keep_reported = [&outcomes, &reported] {
    outcomes.erase(outcomes.begin() + static_cast<std::ptrdiff_t>(reported), outcomes.end());
  };
  if (!report.observation.identity || !report.observation.ready.is_ready()) {
    keep_reported();
    return report;
  }
  outcomes.reserve(journal.records.size());

  for (auto it = journal.records.begin(); it != journal.records.end(); ++it) {
    auto& [id, record] = *it;
    if (auto next = std::next(it); next != journal.records.end()) {
      // A steady walk waits mostly on memory: ask early for what the next record's turn reads.
      __builtin_prefetch(next->first.data());
      __builtin_prefetch(next->second.effect.id.data());
      if (reported + 1 < outcomes.size())
        __builtin_prefetch(outcomes[reported + 1].effect_id.data());
    }
    auto examined = examine(journal, adapter, store, record, journal_token);
    if (!examined) return Err(examined.error());
    if (!examined->has_value()) continue;
    Examined& result = **examined;
    if (result.settles_record) {
      // The effect stays as it is, so the record is unchanged exactly when its state is.
      DeliveryState next = state_after(result.outcome);
      if (!(next == record.state)) {
        auto written =
            write_then_set(journal, store, DeliveryRecord{record.effect, std::move(next)});
        if (!written) return Err(written.error());
      }
    }
    if (reported < outcomes.size()) {
      outcomes[reported].outcome = std::move(result.outcome);
      outcomes[reported].effect_id.assign(id);
    } else {
      outcomes.push_back(DeliveryOutcome{std::move(result.outcome), id});
    }
    ++reported;
  }
  keep_reported();
  return report;
}

}  // namespace kestrune_client_core
