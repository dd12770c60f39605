/*
 * Turns the server's item history into journal effects and checks the journal back against that
 * history. An item's index becomes a fixed-width effect key; enqueue_history enters mapped items
 * under it, and check_journal_against_history parses it back out of the record ids to find any
 * that the history lacks. Both stop at the first problem, with an error that names the item or
 * effect.
 */
#include "kestrune_client_core/item_history.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrune_client_core {

using tide_link::Err;

namespace {
constexpr std::string_view kItemKeyPrefix = "received:";
}

// Twenty digits hold the largest 64-bit value, and the zero padding makes text order match numeric
// order, so index 2 sorts before index 10. The 21st byte is for the terminator.
std::string received_effect_key(std::uint64_t index) {
  char digits[21];
  std::snprintf(digits, sizeof digits, "%020llu", static_cast<unsigned long long>(index));
  std::string key(kItemKeyPrefix);
  key += digits;
  return key;
}

tide_link::Status<> enqueue_history(DeliveryJournal& journal, GameAdapter& adapter,
                                    std::span<const HistoryItem> history) {
  std::size_t entered = 0;
  return enqueue_history(journal, adapter, history, entered);
}

tide_link::Status<> enqueue_history(DeliveryJournal& journal, GameAdapter& adapter,
                                    std::span<const HistoryItem> history, std::size_t& entered) {
  // Counts just the leading run of entered items, so that a caller can skip them next time:
  // mapped, ignored, mapped gives 1. It holds on an error return too.
  entered = 0;
  bool all_mapped = true;
  for (const HistoryItem& item : history) {
    std::string key = received_effect_key(item.index);
    auto mapping = adapter.lookup_item_mapping(item);
    if (!mapping) {
      return Err("received item " + std::to_string(item.index) + ": " + mapping.error());
    }
    if (!mapping->has_value()) {
      // An item that has no record can be ignored freely; one that has a record was mapped before.
      if (journal.records.contains(key)) {
        return Err("received item " + key +
                   " was previously mapped but is now ignored; delivery paused");
      }
      all_mapped = false;
      continue;
    }
    Effect effect{std::move(key), (*mapping)->kind, std::move((*mapping)->payload)};
    auto enqueued = journal.enqueue(effect);
    if (!enqueued) return Err(enqueued.error().text());
    if (all_mapped) ++entered;
  }
  return tide_link::ok_status();
}

namespace {

// The history index that `id` is the effect key of, if it is one: "received:" and exactly 20
// decimal digits that fit 64 bits.
std::optional<std::uint64_t> index_of_key(std::string_view id) {
  if (!id.starts_with(kItemKeyPrefix)) return std::nullopt;
  std::string_view digits = id.substr(kItemKeyPrefix.size());
  if (digits.size() != 20) return std::nullopt;
  std::uint64_t index = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  // from_chars stops at the first non-digit without an error, so the end has to be compared as
  // well.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return index;
}

}  // namespace

tide_link::Status<> check_journal_against_history(const DeliveryJournal& journal,
                                                  std::span<const HistoryItem> history) {
  // Membership by index rather than by key text: a key is in the history exactly when it is
  // the key of one of its indices.
  std::vector<std::uint64_t> indices;
  indices.reserve(history.size());
  for (const HistoryItem& item : history) indices.push_back(item.index);
  std::sort(indices.begin(), indices.end());
  for (const auto& [id, record] : journal.records) {
    // Effects without the prefix do not come from the item history and are left alone.
    if (!id.starts_with(kItemKeyPrefix)) continue;
    std::optional<std::uint64_t> index = index_of_key(id);
    if (!index || !std::binary_search(indices.begin(), indices.end(), *index)) {
      return Err("journal effect " + id + " is absent from server item history; delivery paused");
    }
  }
  return tide_link::ok_status();
}

}  // namespace kestrune_client_core
