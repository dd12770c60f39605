#pragma once
// The bytes of one JSON object value of a successfully parsed document, kept whole and member by
// member, so that a later version of the document can tell which of its members are unchanged.
// Members are kept only when their raw keys hold no escape and none repeats, so that a raw key
// is the map key a parser gives it.
//
// A new version is compared in proportion to its change when the kept keys ascend (the game
// writes its maps sorted): the bytes it shares with the kept value at its start and, past the
// change, from a kept member's key to the end are the kept members themselves, and only the
// members between are scanned. Why that is exact:
// - A scan that starts at a member's key depends only on the bytes from there on. Kept members
//   whose following key starts inside the common prefix were scanned from identical bytes, so
//   they are the new version's first members, at the same offsets; the scan resumes at the key
//   of the last member starting inside the prefix.
// - The scan takes the rest of the kept value as the new version's end only where it stands at
//   a member's key (reached after a ',') whose raw key is that of a kept member, and the new
//   text from there holds exactly the kept bytes from that member's key to the value's end: a
//   scan from there finds exactly those kept members, shifted, and the closing brace.
// - Where that look fails, the bytes it found identical still are: kept members whose following
//   key lies inside that run are unchanged (shifted), and the scan resumes at the run's last
//   key, as after the prefix. So a few changes far apart cost a few members each.
// - Keys stay unique because prefix, scanned and reused keys ascend across all three parts.
// So the new version's members are known exactly; those not found unchanged under the same key
// are what a reparse needs. Whenever any of this does not hold, the whole value is scanned and
// its members are looked up by key, as for keys that do not ascend.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kestrune_file_bridge/json_member_scan.h"

namespace kestrune_file_bridge {

class KeptMapMembers {
 public:
  // What a new version of the value needs of a reparse.
  struct Plan {
    enum class Kind {
      kWhole,    // the value is byte for byte the kept one
      kMembers,  // only `changed` members are new; `removed` keys are gone
      kAnew,     // parse the value as it stands
    };
    Kind kind = Kind::kAnew;
    std::vector<std::size_t> changed;  // indices into `members`
    std::vector<std::string> removed;  // kept raw keys the value no longer has
    // The members scanned, offsets relative to the value's first byte. With kMembers the value's
    // members are the kept ones before `kept_before`, these, then the kept ones from
    // `kept_from` on (shifted by the change of length).
    std::vector<MemberSpan> members;
    std::size_t kept_before = 0;
    std::size_t kept_from = 0;
    // With kMembers: how many bytes at the value's start and end are the kept ones.
    std::size_t same_front = 0;
    std::size_t same_back = 0;
    bool ascending = false;         // with kMembers: the value's raw keys ascend
    std::size_t scanned_bytes = 0;  // of the value's members, for tests
  };

  bool kept() const { return !bytes_.empty(); }
  std::string_view bytes() const { return bytes_; }
  void clear();

  // Plans the new version of the value whose first byte is at `value_begin` in `text`, and gives
  // the index after it, or kNotAnObject when the text has no value there.
  std::size_t plan(std::string_view text, std::size_t value_begin, Plan& plan) const;
  // The text that stands for `value` in a reduced document under `plan`: "{}" for kWhole, the
  // changed members alone for kMembers, the value itself for kAnew.
  void append_reduced(std::string_view value, const Plan& plan, std::string& out) const;
  // After the reduced document was accepted: keeps `value` (the planned value's text) as the
  // new version.
  void keep(std::string_view value, const Plan& plan);

 private:
  struct Member {
    std::size_t key_begin = 0;  // the opening quotation mark
    std::size_t key_size = 0;
    std::size_t value_begin = 0;
    std::size_t value_end = 0;
  };

  std::size_t plan_by_change(std::string_view rest, std::size_t same_front, Plan& plan) const;
  std::size_t plan_by_lookup(std::string_view text, std::size_t value_begin, Plan& plan) const;
  void keep_anew(std::string_view value);
  std::string_view key(std::size_t index) const;
  std::string_view value_bytes(std::size_t index) const;

  std::string bytes_;
  std::vector<Member> members_;  // in document order, offsets into bytes_
  bool members_kept_ = false;
  bool ascending_ = false;  // the kept raw keys ascend
};

}  // namespace kestrune_file_bridge
