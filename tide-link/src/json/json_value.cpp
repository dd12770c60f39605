#include "tide_link/json/json_value.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tide_link {
namespace {

// A key in the sort order of an object: its first sixteen bytes as two big-endian numbers (zero
// padded), which decide most comparisons without touching the text, and its member's index, which
// keeps equal keys in document order.
struct SortKey {
  std::uint64_t high;
  std::uint64_t low;
  std::uint32_t index;
};

std::uint64_t big_endian_prefix(const std::string& key, std::size_t from) {
  if (key.size() >= from + 8) {
    std::uint64_t value;
    std::memcpy(&value, key.data() + from, 8);
    return __builtin_bswap64(value);
  }
  std::uint64_t value = 0;
  for (std::size_t b = from; b < from + 8; ++b) {
    value = (value << 8) | (b < key.size() ? static_cast<unsigned char>(key[b]) : 0u);
  }
  return value;
}

bool same_prefix(const SortKey& a, const SortKey& b) { return a.high == b.high && a.low == b.low; }

// Orders keys by prefix, then by text, then by index.
struct KeyOrder {
  const std::span<JsonObject::Member>& members;
  bool operator()(const SortKey& a, const SortKey& b) const {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    const int compared = members[a.index].first.compare(members[b.index].first);
    return compared != 0 ? compared < 0 : a.index < b.index;
  }
};

// Distributes the keys by their first byte (one counting pass), then sorts each bucket: the
// buckets are small, so the comparison sort has far fewer levels than over the whole object.
void bucket_sort(std::vector<SortKey>& keys, std::vector<SortKey>& sorted, const KeyOrder& order) {
  std::array<std::uint32_t, 257> start{};
  for (const SortKey& key : keys) ++start[(key.high >> 56) + 1];
  for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
  sorted.resize(keys.size());
  std::array<std::uint32_t, 256> next;
  std::copy(start.begin(), start.end() - 1, next.begin());
  for (const SortKey& key : keys) sorted[next[key.high >> 56]++] = key;
  for (std::size_t b = 0; b < 256; ++b) {
    if (start[b + 1] - start[b] > 1) {
      std::sort(sorted.begin() + start[b], sorted.begin() + start[b + 1], order);
    }
  }
  keys.swap(sorted);
}

}  // namespace

JsonObject::JsonObject(std::initializer_list<Member> members)
    : JsonObject(from_unsorted(std::vector<Member>(members))) {}

JsonObject JsonObject::from_unsorted(std::vector<Member> members) {
  return from_unsorted(std::span<Member>(members));
}

JsonObject JsonObject::from_unsorted(std::span<Member> members) {
  JsonObject object;
  object.members_.reserve(members.size());
  if (std::adjacent_find(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return !(a.first < b.first);
      }) == members.end()) {
    // Already sorted, no duplicates.
    for (Member& member : members) object.members_.push_back(std::move(member));
    return object;
  }
  // Sort buffers are kept per thread between objects; a very large one is given back afterwards.
  thread_local std::vector<SortKey> order;
  thread_local std::vector<SortKey> buffer;
  order.resize(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    const std::string& key = members[i].first;
    order[i] = SortKey{big_endian_prefix(key, 0), big_endian_prefix(key, 8),
                       static_cast<std::uint32_t>(i)};
  }
  const KeyOrder key_order{members};
  constexpr std::size_t kBucketThreshold = 64;
  if (order.size() < kBucketThreshold) {
    std::sort(order.begin(), order.end(), key_order);
  } else {
    bucket_sort(order, buffer, key_order);
  }
  // Keep the last of each run of equal keys.
  for (std::size_t i = 0; i < order.size(); ++i) {
    Member& member = members[order[i].index];
    if (i + 1 < order.size() && same_prefix(order[i], order[i + 1]) &&
        member.first == members[order[i + 1].index].first) {
      continue;
    }
    object.members_.push_back(std::move(member));
  }
  constexpr std::size_t kKeptKeys = 1 << 16;
  if (order.capacity() > kKeptKeys) std::vector<SortKey>().swap(order);
  if (buffer.capacity() > kKeptKeys) std::vector<SortKey>().swap(buffer);
  return object;
}

const JsonValue* JsonObject::find(std::string_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key,
                             [](const Member& m, std::string_view k) { return m.first < k; });
  if (it == members_.end() || it->first != key) return nullptr;
  return &it->second;
}

JsonValue* JsonObject::find(std::string_view key) {
  return const_cast<JsonValue*>(static_cast<const JsonObject*>(this)->find(key));
}

JsonValue& JsonObject::insert_or_assign(std::string key, JsonValue value) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key,
                             [](const Member& m, const std::string& k) { return m.first < k; });
  if (it != members_.end() && it->first == key) {
    it->second = std::move(value);
    return it->second;
  }
  it = members_.emplace(it, std::move(key), std::move(value));
  return it->second;
}

bool JsonObject::erase(std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key,
                             [](const Member& m, std::string_view k) { return m.first < k; });
  if (it == members_.end() || it->first != key) return false;
  members_.erase(it);
  return true;
}

bool operator==(const JsonObject& a, const JsonObject& b) { return a.members_ == b.members_; }

JsonValue::JsonValue(double value) {
  if (std::isfinite(value)) data_ = value;
}

JsonValue::Kind JsonValue::kind() const {
  switch (data_.index()) {
    case 0:
      return Kind::Null;
    case 1:
      return Kind::Bool;
    case 2:
    case 3:
    case 4:
      return Kind::Number;
    case 5:
      return Kind::String;
    case 6:
      return Kind::Array;
    default:
      return Kind::Object;
  }
}

JsonValue::NumberKind JsonValue::number_kind() const {
  if (is_signed()) return NumberKind::Signed;
  if (is_float()) return NumberKind::Float;
  return NumberKind::Unsigned;
}

const JsonValue* JsonValue::find(std::string_view key) const {
  const JsonObject* object = if_object();
  return object == nullptr ? nullptr : object->find(key);
}

}  // namespace tide_link
