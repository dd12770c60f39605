#include "kestrune_file_bridge/snapshot_parser.h"

#include <utility>

namespace kestrune_file_bridge {

namespace {

constexpr std::string_view kReceiptsKey = "receipts";
constexpr std::string_view kStatesKey = "permanent_states";

// The map as the whole value parses: the kept one where the value was unchanged, the kept one
// with the changed members replaced and the removed ones erased, or the reduced parse's own.
template <class Map>
void merge_kept(Map& kept, Map& reduced, const KeptMapMembers::Plan& plan) {
  using Kind = KeptMapMembers::Plan::Kind;
  if (plan.kind == Kind::kAnew) return;
  Map merged = std::move(kept);
  if (plan.kind == Kind::kMembers) {
    for (const auto& key : plan.removed) merged.erase(key);
    for (auto& [key, value] : reduced) merged.insert_or_assign(key, std::move(value));
  }
  reduced = std::move(merged);
}

}  // namespace

const tide_link::ReadResult<Snapshot>& SnapshotParser::parse(std::string_view text) {
  ++generation_;
  if (parsed_ && (receipts_.kept() || states_.kept()) && parse_reduced(text)) {
    last_path_ = Path::kReduced;
    return parsed_;
  }
  parse_whole(text);
  last_path_ = Path::kWhole;
  return parsed_;
}

bool SnapshotParser::parse_reduced(std::string_view text) {
  // Each map's first member is planned against what is kept of it, which also tells where its
  // value ends; every other value ends where its brackets match.
  using Kind = KeptMapMembers::Plan::Kind;
  const MemberSpan* receipts = nullptr;
  const MemberSpan* states = nullptr;
  bool receipts_met = false;
  bool states_met = false;
  last_scanned_map_bytes_ = 0;
  const auto end = scan_object_members(text, members_, [&](const MemberSpan& member) {
    if (!receipts_met && member.raw_key == kReceiptsKey) {
      receipts_met = true;
      return receipts_.plan(text, member.value_begin, receipts_plan_);
    }
    if (!states_met && member.raw_key == kStatesKey) {
      states_met = true;
      return states_.plan(text, member.value_begin, states_plan_);
    }
    return json_value_end(text, member.value_begin);
  });
  if (end == kNotAnObject) return false;
  for (const auto& member : members_) {
    if (receipts == nullptr && member.raw_key == kReceiptsKey) receipts = &member;
    if (states == nullptr && member.raw_key == kStatesKey) states = &member;
  }
  if (receipts == nullptr || states == nullptr) return false;
  if (receipts_plan_.kind == Kind::kAnew && states_plan_.kind == Kind::kAnew) return false;
  last_scanned_map_bytes_ = receipts_plan_.scanned_bytes + states_plan_.scanned_bytes;

  // The document with the two maps reduced to what is new in them; everything else verbatim.
  reduced_.clear();
  std::size_t copied = 0;
  for (const auto& member : members_) {
    const KeptMapMembers* kept = nullptr;
    const KeptMapMembers::Plan* plan = nullptr;
    if (&member == receipts) {
      kept = &receipts_;
      plan = &receipts_plan_;
    } else if (&member == states) {
      kept = &states_;
      plan = &states_plan_;
    } else {
      continue;
    }
    const auto value = text.substr(member.value_begin, member.value_end - member.value_begin);
    reduced_.append(text.substr(copied, member.value_begin - copied));
    kept->append_reduced(value, *plan, reduced_);
    copied = member.value_end;
  }
  reduced_.append(text.substr(copied));

  auto small = parse_snapshot(reduced_);
  if (!small) return false;  // the whole text gives the error, at its own position
  // Both maps kept whole are moved, node for node, into the new answer.
  if (receipts_plan_.kind != Kind::kWhole || states_plan_.kind != Kind::kWhole) {
    ++maps_generation_;
  }
  merge_kept(parsed_->receipts, small->receipts, receipts_plan_);
  merge_kept(parsed_->permanent_states, small->permanent_states, states_plan_);
  receipts_.keep(text.substr(receipts->value_begin, receipts->value_end - receipts->value_begin),
                 receipts_plan_);
  states_.keep(text.substr(states->value_begin, states->value_end - states->value_begin),
               states_plan_);
  parsed_ = std::move(small);
  return true;
}

void SnapshotParser::parse_whole(std::string_view text) {
  receipts_.clear();
  states_.clear();
  ++maps_generation_;
  parsed_ = parse_snapshot(text);
  last_scanned_map_bytes_ = 0;
  if (!parsed_ || scan_object_members(text, members_) == kNotAnObject) return;
  const KeptMapMembers::Plan anew;
  bool receipts_seen = false;
  bool states_seen = false;
  for (const auto& member : members_) {
    const auto value = text.substr(member.value_begin, member.value_end - member.value_begin);
    if (!receipts_seen && member.raw_key == kReceiptsKey) {
      receipts_seen = true;
      receipts_.keep(value, anew);
    } else if (!states_seen && member.raw_key == kStatesKey) {
      states_seen = true;
      states_.keep(value, anew);
    }
  }
}

}  // namespace kestrune_file_bridge
