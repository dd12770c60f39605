#include "tide_link/json/json_value.h"

#include <algorithm>
#include <cmath>

namespace tide_link {
namespace {

bool key_less(const JsonObject::Member& a, const JsonObject::Member& b) {
  return a.first < b.first;
}

}  // namespace

JsonObject::JsonObject(std::initializer_list<Member> members)
    : JsonObject(from_unsorted(std::vector<Member>(members))) {}

JsonObject JsonObject::from_unsorted(std::vector<Member> members) {
  JsonObject object;
  if (!std::is_sorted(members.begin(), members.end(), key_less)) {
    // Stable, so that among equal keys the document order survives and the last one can win.
    std::stable_sort(members.begin(), members.end(), key_less);
  }
  // Keep the last of each run of equal keys.
  std::size_t out = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i].first == members[i + 1].first) continue;
    if (out != i) members[out] = std::move(members[i]);
    ++out;
  }
  members.resize(out);
  object.members_ = std::move(members);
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
