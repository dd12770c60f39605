#pragma once
// A structural scan of one JSON object's top level: where each member's key and value lie in the
// text, found by matching quotation marks and brackets without decoding or checking anything
// inside. On text that is valid JSON the spans are exactly those a full parser reads; on any
// other text they are only a guess, so a caller must let a real parse confirm whatever it builds
// from them.
//
// A value the caller already knows (by its raw key and its bytes) is recognised by comparing
// bytes and stepped over without scanning it.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace kestrune_file_bridge {

struct MemberSpan {
  std::string_view raw_key;  // between the quotation marks, escapes left as written
  std::size_t value_begin = 0;
  std::size_t value_end = 0;  // one past the value's last byte
  bool known = false;         // the value is the known value given for this key
};

// A value met before: a member whose raw key is `raw_key` and whose value starts with `bytes`
// is taken to end there. `bytes` must be one complete JSON object or array.
struct KnownValue {
  std::string_view raw_key;
  std::string_view bytes;
};

inline constexpr std::size_t kNotAnObject = std::string_view::npos;

// Scans the object that `text` holds after optional JSON whitespace, filling `members` in
// document order, and gives the index after its closing brace (text after it is not looked at),
// or kNotAnObject when the text does not have the shape of an object. Each known value applies
// to the first member with its key; an empty known value applies to none.
std::size_t scan_object_members(std::string_view text, std::span<const KnownValue> known,
                                std::vector<MemberSpan>& members);

}  // namespace kestrune_file_bridge
