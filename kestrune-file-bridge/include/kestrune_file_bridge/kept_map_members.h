#pragma once
// The bytes of one JSON object value of a successfully parsed document, kept whole and member by
// member, so that a later version of the document can tell which of its members are unchanged.
// Members are kept only when their raw keys hold no escape and none repeats, so that a raw key
// is the map key a parser gives it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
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
    std::vector<std::size_t> changed;  // indices into the value's members
    std::vector<std::string> removed;  // kept raw keys the value no longer has
    std::vector<MemberSpan> members;   // of the value, offsets relative to its first byte
  };

  bool kept() const { return !bytes_.empty(); }
  std::string_view bytes() const { return bytes_; }
  void clear();

  // Compares `value` (the whole value's text) with what is kept. `known` tells that the scan
  // found it to be the kept value byte for byte.
  void plan(std::string_view value, bool known, Plan& plan) const;
  // The text that stands for `value` in a reduced document under `plan`: "{}" for kWhole, the
  // changed members alone for kMembers, the value itself for kAnew.
  void append_reduced(std::string_view value, const Plan& plan, std::string& out) const;
  // After the reduced document was accepted: keeps `value` as the new version.
  void keep(std::string_view value, const Plan& plan);

 private:
  void keep_anew(std::string_view value);

  // Looks keys up by view, so that a lookup copies nothing.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>{}(key);
    }
  };

  std::string bytes_;
  std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>>
      members_;  // raw key -> value bytes
  bool members_kept_ = false;
};

}  // namespace kestrune_file_bridge
