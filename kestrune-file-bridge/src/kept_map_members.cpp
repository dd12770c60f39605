#include "kestrune_file_bridge/kept_map_members.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace kestrune_file_bridge {

namespace {

constexpr std::size_t kNone = kNotAnObject;

std::string_view member_bytes(std::string_view value, const MemberSpan& member) {
  return value.substr(member.value_begin, member.value_end - member.value_begin);
}

// How many bytes `a` and `b` share at their start, at memcmp's speed.
std::size_t common_prefix_length(std::string_view a, std::string_view b) {
  const std::size_t size = std::min(a.size(), b.size());
  constexpr std::size_t kChunk = 4096;
  for (std::size_t at = 0; at < size; at += kChunk) {
    const std::size_t chunk = std::min(kChunk, size - at);
    if (std::memcmp(a.data() + at, b.data() + at, chunk) != 0) {
      while (a[at] == b[at]) ++at;
      return at;
    }
  }
  return size;
}

// The members of one object value, scanned; false unless every raw key is escape-free and
// unique, which makes each raw key the key a parser gives its member.
bool scan_plain_members(std::string_view value, std::vector<MemberSpan>& members, bool& ascending) {
  if (scan_object_members(value, members) != value.size()) return false;
  ascending = true;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].raw_key.find('\\') != std::string_view::npos) return false;
    if (i > 0 && !(members[i - 1].raw_key < members[i].raw_key)) ascending = false;
  }
  if (ascending) return true;
  std::unordered_set<std::string_view> seen;
  for (const auto& member : members) {
    if (!seen.insert(member.raw_key).second) return false;
  }
  return true;
}

void reset(KeptMapMembers::Plan& plan) {
  plan.kind = KeptMapMembers::Plan::Kind::kAnew;
  plan.changed.clear();
  plan.removed.clear();
  plan.members.clear();
  plan.kept_before = 0;
  plan.kept_from = 0;
  plan.same_front = 0;
  plan.same_back = 0;
  plan.ascending = false;
  plan.scanned_bytes = 0;
}

}  // namespace

void KeptMapMembers::clear() {
  bytes_.clear();
  members_.clear();
  members_kept_ = false;
  ascending_ = false;
}

std::string_view KeptMapMembers::key(std::size_t index) const {
  return std::string_view(bytes_).substr(members_[index].key_begin + 1, members_[index].key_size);
}

std::string_view KeptMapMembers::value_bytes(std::size_t index) const {
  const Member& member = members_[index];
  return std::string_view(bytes_).substr(member.value_begin, member.value_end - member.value_begin);
}

std::size_t KeptMapMembers::plan(std::string_view text, std::size_t value_begin, Plan& plan) const {
  reset(plan);
  if (value_begin > text.size()) return kNone;
  const auto rest = text.substr(value_begin);
  const std::size_t same_front = common_prefix_length(bytes_, rest);
  // A kept value is a container, which ends where its bytes say, whatever follows it.
  if (kept() && same_front == bytes_.size()) {
    plan.kind = Plan::Kind::kWhole;
    return value_begin + bytes_.size();
  }
  if (members_kept_ && ascending_) {
    const std::size_t size = plan_by_change(rest, same_front, plan);
    if (size != kNone) return value_begin + size;
    reset(plan);
  }
  return plan_by_lookup(text, value_begin, plan);
}

std::size_t KeptMapMembers::plan_by_change(std::string_view rest, std::size_t same_front,
                                           Plan& plan) const {
  const std::size_t count = members_.size();
  // The first kept member at or after `from` whose key starts at or after `offset`.
  const auto first_from = [this](std::size_t from, std::size_t offset) {
    return static_cast<std::size_t>(
        std::partition_point(members_.begin() + static_cast<std::ptrdiff_t>(from), members_.end(),
                             [offset](const Member& m) { return m.key_begin < offset; }) -
        members_.begin());
  };
  // The kept members whose key starts inside the common prefix; the last of them is scanned
  // again, since its value may reach past the prefix.
  const std::size_t in_front = first_from(0, same_front);
  const std::size_t resumed = in_front > 0 ? in_front - 1 : 0;
  ObjectMemberScan scan =
      in_front > 0 ? ObjectMemberScan(rest, members_[resumed].key_begin) : ObjectMemberScan(rest);
  plan.kept_before = resumed;
  std::size_t next_kept = resumed;  // the first kept member not yet met again
  // Where the new text, laid over the kept bytes with `differing_shift` between them, is known
  // to differ from them: a look for the kept end along that alignment before it would fail.
  std::size_t differing_shift = 0;
  std::size_t differs_at = same_front;
  std::size_t size = kNone;
  while (size == kNone) {
    if (scan.closed()) {
      size = scan.position();
      plan.kept_from = count;
      for (; next_kept < count; ++next_kept) plan.removed.emplace_back(key(next_kept));
      break;
    }
    MemberSpan member;
    if (!scan.at_member() || !scan.read_key(member)) return kNone;
    if (member.raw_key.find('\\') != std::string_view::npos) return kNone;
    const bool has_before = !plan.members.empty() || resumed > 0;
    const std::string_view before = !plan.members.empty()
                                        ? plan.members.back().raw_key
                                        : (resumed > 0 ? key(resumed - 1) : std::string_view());
    if (has_before && !(before < member.raw_key)) return kNone;
    while (next_kept < count && key(next_kept) < member.raw_key) {
      plan.removed.emplace_back(key(next_kept++));
    }
    const bool kept_key = next_kept < count && key(next_kept) == member.raw_key;
    if (kept_key) {
      const std::size_t kept_begin = members_[next_kept].key_begin;
      const std::size_t shift = member.key_begin - kept_begin;  // modular either way
      if (!(shift == differing_shift && member.key_begin < differs_at)) {
        // Does the rest of the kept value stand here?
        const auto kept_end = std::string_view(bytes_).substr(kept_begin);
        const std::size_t same = common_prefix_length(kept_end, rest.substr(member.key_begin));
        if (same == kept_end.size()) {
          size = member.key_begin + kept_end.size();
          plan.kept_from = next_kept;
          plan.same_back = kept_end.size();
          break;
        }
        differing_shift = shift;
        differs_at = member.key_begin + same;
        // Not all of it: the kept members whose following key lies in that same run are
        // unchanged here, and the scan resumes at the run's last key, as after the prefix.
        const std::size_t run_end = first_from(next_kept, kept_begin + same);
        if (run_end > next_kept + 1) {
          for (; next_kept + 1 < run_end; ++next_kept) {
            const Member& kept = members_[next_kept];
            plan.members.push_back({rest.substr(kept.key_begin + shift + 1, kept.key_size),
                                    kept.key_begin + shift, kept.value_begin + shift,
                                    kept.value_end + shift});
          }
          scan = ObjectMemberScan(rest, members_[next_kept].key_begin + shift);
          continue;
        }
      }
    }
    member.value_end = json_value_end(rest, member.value_begin);
    scan.value_ends_at(member.value_end);
    if (member.value_end == kNone) return kNone;
    plan.scanned_bytes += member.value_end - member.key_begin;
    if (!kept_key || value_bytes(next_kept) != member_bytes(rest, member)) {
      plan.changed.push_back(plan.members.size());
    }
    if (kept_key) ++next_kept;
    plan.members.push_back(member);
  }
  plan.same_front = std::min({same_front, bytes_.size() - plan.same_back, size - plan.same_back});
  plan.ascending = true;
  plan.kind = Plan::Kind::kMembers;
  return size;
}

std::size_t KeptMapMembers::plan_by_lookup(std::string_view text, std::size_t value_begin,
                                           Plan& plan) const {
  const std::size_t end = json_value_end(text, value_begin);
  if (end == kNone) return kNone;
  const auto value = text.substr(value_begin, end - value_begin);
  if (!members_kept_ || !scan_plain_members(value, plan.members, plan.ascending)) {
    plan.members.clear();
    return end;
  }
  plan.scanned_bytes = value.size();
  std::unordered_map<std::string_view, std::size_t> kept_index;
  kept_index.reserve(members_.size());
  for (std::size_t i = 0; i < members_.size(); ++i) kept_index.emplace(key(i), i);
  std::size_t still_there = 0;
  for (std::size_t i = 0; i < plan.members.size(); ++i) {
    const MemberSpan& member = plan.members[i];
    const auto found = kept_index.find(member.raw_key);
    if (found == kept_index.end()) {
      plan.changed.push_back(i);
      continue;
    }
    ++still_there;
    if (value_bytes(found->second) != member_bytes(value, member)) plan.changed.push_back(i);
  }
  if (still_there < members_.size()) {
    std::unordered_set<std::string_view> present;
    present.reserve(plan.members.size());
    for (const auto& member : plan.members) present.insert(member.raw_key);
    for (std::size_t i = 0; i < members_.size(); ++i) {
      if (present.count(key(i)) == 0) plan.removed.emplace_back(key(i));
    }
  }
  plan.kept_before = 0;
  plan.kept_from = members_.size();
  plan.kind = Plan::Kind::kMembers;
  return end;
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
      break;
  }
  const std::size_t old_size = bytes_.size();
  const std::size_t same = plan.same_front + plan.same_back;
  if (same > old_size || same > value.size() || plan.kept_before > plan.kept_from ||
      plan.kept_from > members_.size()) {
    keep_anew(value);  // not a plan of this value
    return;
  }
  bytes_.replace(plan.same_front, old_size - same,
                 value.substr(plan.same_front, value.size() - same));
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(plan.kept_before),
                 members_.begin() + static_cast<std::ptrdiff_t>(plan.kept_from));
  members_.insert(members_.begin() + static_cast<std::ptrdiff_t>(plan.kept_before),
                  plan.members.size(), Member{});
  for (std::size_t i = 0; i < plan.members.size(); ++i) {
    const MemberSpan& scanned = plan.members[i];
    members_[plan.kept_before + i] = {scanned.key_begin, scanned.raw_key.size(),
                                      scanned.value_begin, scanned.value_end};
  }
  // The kept members after the change stand shifted by the change of length (modular
  // arithmetic gives the right offset whichever way the value changed).
  const std::size_t shift = value.size() - old_size;
  for (std::size_t i = plan.kept_before + plan.members.size(); i < members_.size(); ++i) {
    members_[i].key_begin += shift;
    members_[i].value_begin += shift;
    members_[i].value_end += shift;
  }
  ascending_ = plan.ascending;
}

void KeptMapMembers::keep_anew(std::string_view value) {
  clear();
  // Only a container ends where its bytes say, whatever follows it.
  if (value.empty() || (value.front() != '{' && value.front() != '[')) return;
  bytes_.assign(value);
  std::vector<MemberSpan> members;
  if (!scan_plain_members(bytes_, members, ascending_)) {
    ascending_ = false;
    return;
  }
  members_.reserve(members.size());
  for (const auto& member : members) {
    members_.push_back(
        {member.key_begin, member.raw_key.size(), member.value_begin, member.value_end});
  }
  members_kept_ = true;
}

}  // namespace kestrune_file_bridge
