#pragma once
// The delivery journal in memory, and the snapshot form in which the host store keeps it on
// disk. The runner changes a DeliveryJournal and then checkpoints each changed record through
// the HostStore; enqueue and unpark change memory only.
//
// Plain values, used by one thread at a time.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kestrune_client_core/delivery_state.h"
#include "kestrune_client_core/effect_error.h"
#include "kestrune_client_core/session_identity.h"
#include "tide_link/result.h"

namespace kestrune_client_core {

// The journal's records for one session. Normalised: at most one record per effect id, in
// ascending byte order of the ids.
struct HostSnapshot {
  SessionIdentity identity;
  std::vector<DeliveryRecord> records;

  friend bool operator==(const HostSnapshot&, const HostSnapshot&) = default;
};

// The journal file's top level.
struct Envelope {
  static constexpr std::uint32_t kVersion = 1;

  std::uint32_t version = kVersion;
  HostSnapshot snapshot;
};

struct DeliveryJournal {
  SessionIdentity identity;
  // Keyed by effect id in ascending byte order; each record's effect id equals its key. Item
  // keys ("received:" and 20 digits) thereby sort by history index.
  std::map<std::string, DeliveryRecord> records;

  // Takes an effect on as Pending. An id already present with an equal effect changes nothing
  // (its state stays, whatever it is); with a different effect: ReusedId.
  tide_link::Status<EffectError> enqueue(const Effect& effect);
  // Returns a Rejected or Uncertain record to Pending, dropping its reason. Another state:
  // NotParked; an absent id: UnknownEffect.
  tide_link::Status<EffectError> unpark(std::string_view id);
};

// Builds the journal of `snapshot`, which must belong to `expected` (else SessionMismatch).
// Records are taken in list order; a repeat of the same record is dropped, a different record
// under a known id is refused with ReusedId.
tide_link::Result<DeliveryJournal, EffectError> reconcile_snapshot(const SessionIdentity& expected,
                                                                   const HostSnapshot& snapshot);

// The journal's records in key order.
HostSnapshot journal_to_snapshot(const DeliveryJournal& journal);

}  // namespace kestrune_client_core
