/*
 * Keeps the deliveries in memory, keyed by effect id, and converts them to and from the flat
 * snapshot form. An id stands for one effect for good: enqueueing the same effect twice changes
 * nothing, and different content under a known id is an error. Nothing here writes to disk, so
 * callers checkpoint separately.
 */
#include "kestrune_client_core/delivery_journal.h"

namespace kestrune_client_core {

using tide_link::Err;
using tide_link::Status;

Status<EffectError> DeliveryJournal::enqueue(const Effect& effect) {
  auto found = records.find(effect.id);
  if (found == records.end()) {
    records.emplace(effect.id, DeliveryRecord{effect, DeliveryState::pending()});
    return tide_link::ok_status();
  }
  // A known effect keeps its state, so enqueueing a completed one does not make it pending again.
  if (found->second.effect != effect) return Err(EffectError::reused_id(effect.id));
  return tide_link::ok_status();
}

Status<EffectError> DeliveryJournal::unpark(std::string_view id) {
  auto found = records.find(std::string(id));
  if (found == records.end()) return Err(EffectError::unknown_effect(std::string(id)));
  if (!found->second.state.is_parked()) return Err(EffectError::not_parked(std::string(id)));
  found->second.state = DeliveryState::pending();
  return tide_link::ok_status();
}

tide_link::Result<DeliveryJournal, EffectError> reconcile_snapshot(const SessionIdentity& expected,
                                                                   const HostSnapshot& snapshot) {
  if (snapshot.identity != expected) return Err(EffectError::session_mismatch());
  DeliveryJournal journal{snapshot.identity, {}};
  for (const DeliveryRecord& record : snapshot.records) {
    // Whole records are compared: two equal ones collapse into one, but the same effect in two
    // different states is refused.
    auto [slot, inserted] = journal.records.try_emplace(record.effect.id, record);
    if (!inserted && slot->second != record) return Err(EffectError::reused_id(record.effect.id));
  }
  return journal;
}

HostSnapshot journal_to_snapshot(const DeliveryJournal& journal) {
  HostSnapshot snapshot{journal.identity, {}};
  snapshot.records.reserve(journal.records.size());
  // The map's order becomes the snapshot's order, which HostStore::checkpoint needs for its binary
  // search.
  for (const auto& [id, record] : journal.records) snapshot.records.push_back(record);
  return snapshot;
}

}  // namespace kestrune_client_core
