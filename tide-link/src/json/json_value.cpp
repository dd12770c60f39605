#include "tide_link/json/json_value.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <tuple>
#include <vector>

#include "tide_link/json/pending_member.h"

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

std::uint64_t big_endian_prefix(std::string_view key, std::size_t from) {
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
  std::span<const std::string_view> keys;
  bool operator()(const SortKey& a, const SortKey& b) const {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    const int compared = keys[a.index].compare(keys[b.index]);
    return compared != 0 ? compared < 0 : a.index < b.index;
  }
};

void insertion_sort(SortKey* keys, std::size_t count, const KeyOrder& order) {
  for (std::size_t i = 1; i < count; ++i) {
    const SortKey key = keys[i];
    std::size_t j = i;
    for (; j > 0 && order(key, keys[j - 1]); --j) keys[j] = keys[j - 1];
    keys[j] = key;
  }
}

unsigned prefix_byte(const SortKey& key, unsigned position) {
  const std::uint64_t word = position < 8 ? key.high : key.low;
  return static_cast<unsigned>(word >> (56 - 8 * (position % 8))) & 0xFF;
}

// Most-significant-byte radix sort on the prefixes: each pass distributes by the first byte in
// which the range's prefixes differ, so shared leading words cost one scan, not one pass per
// byte. Comparison sorts over whole objects spend most of their time on mispredicted branches.
// The keys at `keys` end sorted there, or at `spare` when `into_spare`: each pass distributes
// into the other buffer, and a range is copied back only once, when it is done.
void radix_sort(SortKey* keys, SortKey* spare, std::size_t count, const KeyOrder& order,
                bool into_spare) {
  constexpr std::size_t kSmall = 24;
  if (count <= kSmall) {
    insertion_sort(keys, count, order);
    if (into_spare) std::memcpy(spare, keys, count * sizeof(SortKey));
    return;
  }
  std::uint64_t high_differs = 0;
  std::uint64_t low_differs = 0;
  for (std::size_t i = 1; i < count; ++i) {
    high_differs |= keys[i].high ^ keys[0].high;
    low_differs |= keys[i].low ^ keys[0].low;
  }
  if ((high_differs | low_differs) == 0) {
    std::sort(keys, keys + count, order);  // equal prefixes: the texts beyond them decide
    if (into_spare) std::memcpy(spare, keys, count * sizeof(SortKey));
    return;
  }
  const unsigned position = high_differs != 0
                                ? static_cast<unsigned>(__builtin_clzll(high_differs)) / 8
                                : 8 + static_cast<unsigned>(__builtin_clzll(low_differs)) / 8;
  // Only the byte values present are counted and visited: text keys use a narrow band of them.
  unsigned lowest = 255;
  unsigned highest = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned byte = prefix_byte(keys[i], position);
    lowest = std::min(lowest, byte);
    highest = std::max(highest, byte);
  }
  std::array<std::uint32_t, 256> counts;
  std::fill(counts.begin() + lowest, counts.begin() + highest + 1, 0u);
  for (std::size_t i = 0; i < count; ++i) ++counts[prefix_byte(keys[i], position)];
  std::array<std::uint32_t, 256> next;
  std::uint32_t total = 0;
  for (unsigned b = lowest; b <= highest; ++b) {
    next[b] = total;
    total += counts[b];
  }
  for (std::size_t i = 0; i < count; ++i) spare[next[prefix_byte(keys[i], position)]++] = keys[i];
  std::size_t start = 0;
  for (unsigned b = lowest; b <= highest; ++b) {
    if (counts[b] > 1) {
      radix_sort(spare + start, keys + start, counts[b], order, !into_spare);
    } else if (counts[b] == 1 && !into_spare) {
      keys[start] = spare[start];
    }
    start += counts[b];
  }
}

// Fills `kept` with the indices of the keys to keep in byte order of the keys; of equal keys,
// the last one.
void kept_in_key_order(std::span<const std::string_view> keys, std::vector<std::uint32_t>& kept) {
  kept.clear();
  if (std::adjacent_find(keys.begin(), keys.end(), [](std::string_view a, std::string_view b) {
        return !(a < b);
      }) == keys.end()) {
    // Already sorted, no duplicates.
    for (std::size_t i = 0; i < keys.size(); ++i) kept.push_back(static_cast<std::uint32_t>(i));
    return;
  }
  // Sort buffers are kept per thread between objects; a very large one is given back afterwards.
  thread_local std::vector<SortKey> order;
  thread_local std::vector<SortKey> spare;
  order.resize(keys.size());
  spare.resize(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    order[i] = SortKey{big_endian_prefix(keys[i], 0), big_endian_prefix(keys[i], 8),
                       static_cast<std::uint32_t>(i)};
  }
  radix_sort(order.data(), spare.data(), order.size(), KeyOrder{keys}, false);
  // Keep the last of each run of equal keys.
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i + 1 < order.size() && same_prefix(order[i], order[i + 1]) &&
        keys[order[i].index] == keys[order[i + 1].index]) {
      continue;
    }
    kept.push_back(order[i].index);
  }
  constexpr std::size_t kKeptKeys = 1 << 16;
  if (order.capacity() > kKeptKeys) std::vector<SortKey>().swap(order);
  if (spare.capacity() > kKeptKeys) std::vector<SortKey>().swap(spare);
}

// Per-thread buffers of the key views and kept indices of the object being assembled.
struct AssemblyBuffers {
  std::vector<std::string_view> keys;
  std::vector<std::uint32_t> kept;

  void trim() {
    constexpr std::size_t kKept = 1 << 16;
    if (keys.capacity() > kKept) std::vector<std::string_view>().swap(keys);
    if (kept.capacity() > kKept) std::vector<std::uint32_t>().swap(kept);
  }
};

AssemblyBuffers& assembly_buffers() {
  thread_local AssemblyBuffers buffers;
  return buffers;
}

}  // namespace

namespace json_detail {

struct ObjectAssembly {
  static JsonObject from_members(std::span<JsonObject::Member> members) {
    AssemblyBuffers& buffers = assembly_buffers();
    buffers.keys.clear();
    for (const JsonObject::Member& member : members) buffers.keys.emplace_back(member.first);
    kept_in_key_order(buffers.keys, buffers.kept);
    JsonObject object;
    object.members_.reserve(buffers.kept.size());
    for (const std::uint32_t index : buffers.kept) {
      object.members_.push_back(std::move(members[index]));
    }
    buffers.trim();
    return object;
  }

  static JsonObject from_pending(std::span<PendingMember> members, std::string_view text,
                                 std::string_view escaped_keys) {
    AssemblyBuffers& buffers = assembly_buffers();
    buffers.keys.clear();
    for (const PendingMember& member : members) {
      const std::string_view source = member.key_escaped ? escaped_keys : text;
      buffers.keys.emplace_back(source.data() + member.key_begin, member.key_size);
    }
    kept_in_key_order(buffers.keys, buffers.kept);
    // Each key's string is made here, in key order, so that the strings lie in the heap in the
    // order the object is later walked and freed in.
    JsonObject object;
    object.members_.reserve(buffers.kept.size());
    for (const std::uint32_t index : buffers.kept) {
      object.members_.emplace_back(std::piecewise_construct,
                                   std::forward_as_tuple(buffers.keys[index]),
                                   std::forward_as_tuple(std::move(members[index].value)));
    }
    buffers.trim();
    return object;
  }
};

JsonObject assemble_object(std::span<PendingMember> members, std::string_view text,
                           std::string_view escaped_keys) {
  return ObjectAssembly::from_pending(members, text, escaped_keys);
}

}  // namespace json_detail

JsonObject::JsonObject(std::initializer_list<Member> members)
    : JsonObject(from_unsorted(std::vector<Member>(members))) {}

JsonObject JsonObject::from_unsorted(std::vector<Member> members) {
  return from_unsorted(std::span<Member>(members));
}

JsonObject JsonObject::from_unsorted(std::span<Member> members) {
  return json_detail::ObjectAssembly::from_members(members);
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
