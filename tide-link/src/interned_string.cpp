#include "tide_link/interned_string.h"

#include <array>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace tide_link {
namespace {

// The table is split into shards so that threads interning different texts rarely contend.
constexpr std::size_t kShards = 16;

struct Shard {
  std::shared_mutex mutex;
  std::deque<InternedString::Entry> entries;  // deque: entries never move once made
  std::unordered_map<std::string_view, const InternedString::Entry*> by_text;
};

std::array<Shard, kShards>& shards() {
  // Leaked on purpose: handles stay valid until the process ends, also during static destruction.
  static auto* table = new std::array<Shard, kShards>();
  return *table;
}

const InternedString::Entry* lookup_or_insert(std::string_view text) {
  const std::size_t hash = std::hash<std::string_view>{}(text);
  Shard& shard = shards()[hash % kShards];
  {
    std::shared_lock lock(shard.mutex);
    if (auto it = shard.by_text.find(text); it != shard.by_text.end()) return it->second;
  }
  std::unique_lock lock(shard.mutex);
  if (auto it = shard.by_text.find(text); it != shard.by_text.end()) return it->second;
  const auto& entry = shard.entries.emplace_back(InternedString::Entry{std::string(text), hash});
  shard.by_text.emplace(entry.text, &entry);
  return &entry;
}

}  // namespace

InternedString::InternedString() : InternedString(std::string_view()) {}

InternedString::InternedString(std::string_view text) : entry_(lookup_or_insert(text)) {}

std::size_t interned_count() {
  std::size_t count = 0;
  for (auto& shard : shards()) {
    std::shared_lock lock(shard.mutex);
    count += shard.entries.size();
  }
  return count;
}

}  // namespace tide_link
