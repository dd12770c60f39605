#pragma once
// A name-to-id map that remembers the order its names were first inserted in, which for a map
// read from JSON is the document's order. Ids need not be unique or positive.
//
// Inserting a name that is already held replaces its id and keeps its first position, as JSON
// maps read here let a later duplicate key win. Iteration yields (name, id) pairs in order.
// Two maps are equal when they hold the same entries in the same order. Not thread-safe: one
// writer, or any number of readers.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tide_link/interned_string.h"

namespace tide_link {

class NameToIdMap {
 public:
  using key_type = InternedString;
  using mapped_type = std::int64_t;
  using value_type = std::pair<InternedString, std::int64_t>;
  using const_iterator = std::vector<value_type>::const_iterator;

  NameToIdMap() = default;
  // Inserts the entries in list order (a repeated name takes its last id).
  NameToIdMap(std::initializer_list<value_type> entries) {
    reserve(entries.size());
    for (const auto& [name, id] : entries) insert_or_assign(name, id);
  }

  void reserve(std::size_t count) {
    entries_.reserve(count);
    position_by_name_.reserve(count);
  }

  // Adds `name` at the end, or replaces the id of the name already held in place. Returns true
  // when the name was added.
  bool insert_or_assign(InternedString name, std::int64_t id) {
    auto [slot, inserted] = position_by_name_.try_emplace(name, entries_.size());
    if (inserted) {
      entries_.emplace_back(name, id);
    } else {
      entries_[slot->second].second = id;
    }
    return inserted;
  }

  // Adds `name` at the end unless it is held; a held name keeps its id. Returns true when added.
  bool emplace(InternedString name, std::int64_t id) {
    auto [slot, inserted] = position_by_name_.try_emplace(name, entries_.size());
    if (inserted) entries_.emplace_back(name, id);
    return inserted;
  }

  // The id of `name`, or null when it is not held.
  const std::int64_t* find(InternedString name) const {
    const auto slot = position_by_name_.find(name);
    return slot == position_by_name_.end() ? nullptr : &entries_[slot->second].second;
  }
  // The id of `name`; throws std::out_of_range when it is not held, as the standard maps do.
  const std::int64_t& at(InternedString name) const {
    const std::int64_t* id = find(name);
    if (id == nullptr) throw std::out_of_range("NameToIdMap::at: name not held");
    return *id;
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  friend bool operator==(const NameToIdMap& a, const NameToIdMap& b) {
    return a.entries_ == b.entries_;
  }

 private:
  std::vector<value_type> entries_;                                   // in first-insertion order
  std::unordered_map<InternedString, std::size_t> position_by_name_;  // index into entries_
};

}  // namespace tide_link
