#include "kestrune_file_bridge/kept_map_members.h"

#include <unordered_set>

namespace kestrune_file_bridge {

namespace {

std::string_view member_bytes(std::string_view value, const MemberSpan& member) {
  return value.substr(member.value_begin, member.value_end - member.value_begin);
}

// The members of one object value, scanned; false unless every raw key is escape-free and
// unique, which makes each raw key the key a parser gives its member.
bool scan_plain_members(std::string_view value, std::vector<MemberSpan>& members) {
  if (scan_object_members(value, {}, members) != value.size()) return false;
  bool ascending = true;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].raw_key.find('\\') != std::string_view::npos) return false;
    if (i > 0 && !(members[i - 1].raw_key < members[i].raw_key)) ascending = false;
  }
  if (ascending) return true;  // the usual case: the game writes its maps sorted
  std::unordered_set<std::string_view> seen;
  for (const auto& member : members) {
    if (!seen.insert(member.raw_key).second) return false;
  }
  return true;
}

}  // namespace

void KeptMapMembers::clear() {
  bytes_.clear();
  members_.clear();
  members_kept_ = false;
}

void KeptMapMembers::plan(std::string_view value, bool known, Plan& plan) const {
  plan.changed.clear();
  plan.removed.clear();
  plan.kind = Plan::Kind::kAnew;
  if (known) {
    plan.kind = Plan::Kind::kWhole;
    return;
  }
  if (!members_kept_ || !scan_plain_members(value, plan.members)) return;
  std::size_t still_there = 0;
  for (std::size_t i = 0; i < plan.members.size(); ++i) {
    const MemberSpan& member = plan.members[i];
    const auto found = members_.find(member.raw_key);
    if (found == members_.end()) {
      plan.changed.push_back(i);
      continue;
    }
    ++still_there;
    if (found->second != member_bytes(value, member)) plan.changed.push_back(i);
  }
  if (still_there < members_.size()) {
    std::unordered_set<std::string_view> present;
    present.reserve(plan.members.size());
    for (const auto& member : plan.members) present.insert(member.raw_key);
    for (const auto& [key, bytes] : members_) {
      if (present.count(key) == 0) plan.removed.push_back(key);
    }
  }
  plan.kind = Plan::Kind::kMembers;
}

void KeptMapMembers::append_reduced(std::string_view value, const Plan& plan,
                                    std::string& out) const {
  switch (plan.kind) {
    case Plan::Kind::kWhole:
      out += "{}";
      return;
    case Plan::Kind::kAnew:
      out += value;
      return;
    case Plan::Kind::kMembers:
      out += '{';
      for (std::size_t n = 0; n < plan.changed.size(); ++n) {
        const MemberSpan& member = plan.members[plan.changed[n]];
        if (n > 0) out += ',';
        out += '"';
        out += member.raw_key;
        out += "\":";
        out += member_bytes(value, member);
      }
      out += '}';
      return;
  }
}

void KeptMapMembers::keep(std::string_view value, const Plan& plan) {
  switch (plan.kind) {
    case Plan::Kind::kWhole:
      return;
    case Plan::Kind::kAnew:
      keep_anew(value);
      return;
    case Plan::Kind::kMembers:
      bytes_.assign(value);
      for (const auto& key : plan.removed) members_.erase(key);
      for (std::size_t index : plan.changed) {
        const MemberSpan& member = plan.members[index];
        const auto bytes = member_bytes(value, member);
        if (auto found = members_.find(member.raw_key); found != members_.end()) {
          found->second.assign(bytes);
        } else {
          members_.emplace(std::string(member.raw_key), std::string(bytes));
        }
      }
      return;
  }
}

void KeptMapMembers::keep_anew(std::string_view value) {
  clear();
  // Only a container ends where its bytes say, whatever follows it.
  if (value.empty() || (value.front() != '{' && value.front() != '[')) return;
  bytes_.assign(value);
  std::vector<MemberSpan> members;
  if (!scan_plain_members(value, members)) return;
  members_.reserve(members.size());
  for (const auto& member : members) {
    members_.emplace(std::string(member.raw_key), std::string(member_bytes(value, member)));
  }
  members_kept_ = true;
}

}  // namespace kestrune_file_bridge
