#pragma once
// A structural scan of one JSON object's top level: where each member's key and value lie in the
// text, found by matching quotation marks and brackets without decoding or checking anything
// inside. On text that is valid JSON the spans are exactly those a full parser reads; on any
// other text they are only a guess, so a caller must let a real parse confirm whatever it builds
// from them.
//
// The scan goes member by member and can start again at a member's key: what it finds from there
// on depends only on the bytes from there on, so a caller that knows the text before a key can
// scan only what follows it, and stop wherever it likes. A caller may also tell where a value
// ends instead of letting the scan match its brackets (for a value it recognises by its bytes).

#include <cstddef>
#include <string_view>
#include <vector>

namespace kestrune_file_bridge {

struct MemberSpan {
  std::string_view raw_key;   // between the quotation marks, escapes left as written
  std::size_t key_begin = 0;  // the key's opening quotation mark
  std::size_t value_begin = 0;
  std::size_t value_end = 0;  // one past the value's last byte
};

inline constexpr std::size_t kNotAnObject = std::string_view::npos;

// The index after the value whose first byte is at `at`, or kNotAnObject. Containers end at the
// bracket that balances the opening one, whatever its kind; scalars at the next delimiter.
std::size_t json_value_end(std::string_view text, std::size_t at);

// One object's members in document order, one step at a time.
class ObjectMemberScan {
 public:
  // The object that `text` holds after optional JSON whitespace.
  explicit ObjectMemberScan(std::string_view text);
  // Resumed at `key_begin`, the opening quotation mark of a member's key that follows the
  // object's '{' or a ',' after a member (with whitespace between).
  ObjectMemberScan(std::string_view text, std::size_t key_begin);

  // A member's key starts at position().
  bool at_member() const { return state_ == State::kAtMember; }
  // The object's closing brace was met; position() is the index after it (text after it is not
  // looked at).
  bool closed() const { return state_ == State::kClosed; }
  std::size_t position() const { return at_; }

  // At a member: reads its key and ':', setting all of `member` but value_end. False (and the
  // scan broken) when the text does not have the shape of a member there.
  bool read_key(MemberSpan& member);
  // After read_key: the member's value ends at `value_end` (kNotAnObject breaks the scan); moves
  // on to the next member's key or past the closing brace.
  void value_ends_at(std::size_t value_end);

 private:
  enum class State { kAtMember, kInMember, kClosed, kBroken };
  std::string_view text_;
  std::size_t at_ = 0;
  State state_ = State::kBroken;
};

// Scans the object that `text` holds after optional JSON whitespace, filling `members` in
// document order, and gives the index after its closing brace, or kNotAnObject when the text
// does not have the shape of an object. `value_end(member)` gives where each member's value ends
// (kNotAnObject to refuse); by default its brackets are matched.
template <class ValueEnd>
std::size_t scan_object_members(std::string_view text, std::vector<MemberSpan>& members,
                                ValueEnd&& value_end) {
  members.clear();
  ObjectMemberScan scan(text);
  while (scan.at_member()) {
    MemberSpan member;
    if (!scan.read_key(member)) return kNotAnObject;
    member.value_end = value_end(static_cast<const MemberSpan&>(member));
    scan.value_ends_at(member.value_end);
    members.push_back(member);
  }
  return scan.closed() ? scan.position() : kNotAnObject;
}

std::size_t scan_object_members(std::string_view text, std::vector<MemberSpan>& members);

}  // namespace kestrune_file_bridge
