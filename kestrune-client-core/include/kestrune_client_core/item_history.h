#pragma once
// The session's received-item history as journal records: each item's stable effect key, its
// entry into the journal, and the check that the journal holds no item the server does not know.
//
// Runs on the runner's thread inside its step; memory only, nothing is written here.

#include <cstdint>
#include <set>
#include <span>
#include <string>

#include "kestrune_client_core/delivery_journal.h"
#include "kestrune_client_core/game_adapter.h"
#include "tide_link/result.h"

namespace kestrune_client_core {

// "received:" and the history index as 20 zero-padded decimal digits: 29 characters, so that
// ascending key order is ascending index order.
std::string received_effect_key(std::uint64_t index);

// Enters every item of `history`, in order, into the journal as Pending (memory only; the record
// reaches the file at its first change). Items with no effect are skipped. Returns a pause text:
//   "received item {index}: {mapping failure}"
//   "received item {key} was previously mapped but is now ignored; delivery paused"
//   "effect ID {key} reused with different content"
// Items entered before a pause stay in the journal. A repeated index with an equal effect
// changes nothing.
tide_link::Status<> enqueue_history(DeliveryJournal& journal, GameAdapter& adapter,
                                    std::span<const HistoryItem> history);
// As above; `entered` becomes the number of leading items of `history` whose effect is now in the
// journal, each mapped to one (also after a pause: those before the pausing item).
tide_link::Status<> enqueue_history(DeliveryJournal& journal, GameAdapter& adapter,
                                    std::span<const HistoryItem> history, std::size_t& entered);

// The first item record (id beginning with "received:") of the journal, in key order, whose key
// is not the effect key of an item of `history` pauses with "journal effect {id} is absent from
// server item history; delivery paused". Records with other ids are not checked.
tide_link::Status<> check_journal_against_history(const DeliveryJournal& journal,
                                                  std::span<const HistoryItem> history);

}  // namespace kestrune_client_core
