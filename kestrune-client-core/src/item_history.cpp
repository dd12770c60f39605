#include "kestrune_client_core/item_history.h"

#include <cstdio>

namespace kestrune_client_core {

using tide_link::Err;

namespace {
constexpr std::string_view kItemKeyPrefix = "received:";
}

std::string received_effect_key(std::uint64_t index) {
  char digits[21];
  std::snprintf(digits, sizeof digits, "%020llu", static_cast<unsigned long long>(index));
  std::string key(kItemKeyPrefix);
  key += digits;
  return key;
}

tide_link::Status<> enqueue_history(DeliveryJournal& journal, GameAdapter& adapter,
                                    std::span<const HistoryItem> history) {
  for (const HistoryItem& item : history) {
    std::string key = received_effect_key(item.index);
    auto mapping = adapter.lookup_item_mapping(item);
    if (!mapping) {
      return Err("received item " + std::to_string(item.index) + ": " + mapping.error());
    }
    if (!mapping->has_value()) {
      if (journal.records.contains(key)) {
        return Err("received item " + key +
                   " was previously mapped but is now ignored; delivery paused");
      }
      continue;
    }
    Effect effect{std::move(key), (*mapping)->kind, std::move((*mapping)->payload)};
    auto entered = journal.enqueue(effect);
    if (!entered) return Err(entered.error().text());
  }
  return tide_link::ok_status();
}

std::set<std::string> history_keys(std::span<const HistoryItem> history) {
  std::set<std::string> keys;
  for (const HistoryItem& item : history) keys.insert(received_effect_key(item.index));
  return keys;
}

tide_link::Status<> check_journal_against_history(const DeliveryJournal& journal,
                                                  const std::set<std::string>& keys) {
  for (const auto& [id, record] : journal.records) {
    if (id.starts_with(kItemKeyPrefix) && !keys.contains(id)) {
      return Err("journal effect " + id + " is absent from server item history; delivery paused");
    }
  }
  return tide_link::ok_status();
}

}  // namespace kestrune_client_core
