/*
 * Finds where JSON values end and walks an object's members as offsets into the text, without
 * building parsed values. A scan alternates between two calls: read_key gives a key and where its
 * value begins, then value_ends_at takes the end the caller found and moves on to the next member
 * or past the closing brace. A call out of turn changes nothing, and malformed text leaves the
 * scan broken for good.
 */
#include "kestrune_file_bridge/json_member_scan.h"

#include <cstring>

namespace kestrune_file_bridge {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool is_json_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_whitespace(std::string_view text, std::size_t at) {
  while (at < text.size() && is_json_whitespace(text[at])) ++at;
  return at;
}

// `at` is an opening quotation mark; gives the index after the closing one. A quotation mark is
// escaped exactly when an odd run of backslashes precedes it inside the string.
std::size_t skip_string(std::string_view text, std::size_t at) {
  const std::size_t content = at + 1;
  std::size_t from = content;
  while (from < text.size()) {
    const void* found = std::memchr(text.data() + from, '"', text.size() - from);
    if (found == nullptr) return kNone;
    const std::size_t quote =
        static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    std::size_t backslashes = 0;
    while (quote - backslashes > content && text[quote - backslashes - 1] == '\\') ++backslashes;
    // In `"a\"b"` the quote at index 3 follows one backslash and is passed over; the one at 5
    // follows none, so the result is 6.
    if (backslashes % 2 == 0) return quote + 1;
    from = quote + 1;
  }
  return kNone;
}

}  // namespace

// Locates the end without validating the value. Strings inside a container are jumped whole, so a
// bracket in quotes does not count: `[1,"]"]` ends at 7. Other values run up to whitespace, a
// comma, a closing bracket or the end of the text.
std::size_t json_value_end(std::string_view text, std::size_t at) {
  if (at >= text.size()) return kNone;
  const char first = text[at];
  if (first == '"') return skip_string(text, at);
  if (first == '{' || first == '[') {
    std::size_t depth = 0;
    while (at < text.size()) {
      const char c = text[at];
      if (c == '"') {
        at = skip_string(text, at);
        if (at == kNone) return kNone;
        continue;
      }
      if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return at + 1;
      }
      ++at;
    }
    return kNone;
  }
  while (at < text.size()) {
    const char c = text[at];
    if (is_json_whitespace(c) || c == ',' || c == '}' || c == ']') break;
    ++at;
  }
  return at;
}

ObjectMemberScan::ObjectMemberScan(std::string_view text) : text_(text) {
  at_ = skip_whitespace(text_, 0);
  if (at_ >= text_.size() || text_[at_] != '{') return;
  at_ = skip_whitespace(text_, at_ + 1);
  if (at_ < text_.size() && text_[at_] == '}') {
    ++at_;
    state_ = State::kClosed;
    return;
  }
  state_ = State::kAtMember;
}

// Resumes in the middle of an object; key_begin must be the index of a key's opening quotation
// mark.
ObjectMemberScan::ObjectMemberScan(std::string_view text, std::size_t key_begin)
    : text_(text), at_(key_begin), state_(State::kAtMember) {}

bool ObjectMemberScan::read_key(MemberSpan& member) {
  if (state_ != State::kAtMember) return false;
  // Set ahead of the checks, so that every early return below leaves the scan broken.
  state_ = State::kBroken;
  if (at_ >= text_.size() || text_[at_] != '"') return false;
  const std::size_t key_end = skip_string(text_, at_);
  if (key_end == kNone) return false;
  member.key_begin = at_;
  // The quotation marks are cut off but escapes stay undecoded: for `"ab"` at 0, key_end is 4 and
  // the length 2.
  member.raw_key = text_.substr(at_ + 1, key_end - at_ - 2);
  at_ = skip_whitespace(text_, key_end);
  if (at_ >= text_.size() || text_[at_] != ':') return false;
  member.value_begin = skip_whitespace(text_, at_ + 1);
  member.value_end = member.value_begin;
  at_ = member.value_begin;
  state_ = State::kInMember;
  return true;
}

void ObjectMemberScan::value_ends_at(std::size_t value_end) {
  if (state_ != State::kInMember) return;
  state_ = State::kBroken;
  if (value_end == kNone || value_end < at_) return;
  at_ = skip_whitespace(text_, value_end);
  if (at_ >= text_.size()) return;
  if (text_[at_] == '}') {
    ++at_;
    state_ = State::kClosed;
    return;
  }
  if (text_[at_] != ',') return;
  // What follows the comma is not checked here; after a trailing comma, read_key finds no
  // quotation mark and fails.
  at_ = skip_whitespace(text_, at_ + 1);
  state_ = State::kAtMember;
}

std::size_t scan_object_members(std::string_view text, std::vector<MemberSpan>& members) {
  return scan_object_members(text, members, [text](const MemberSpan& member) {
    return json_value_end(text, member.value_begin);
  });
}

}  // namespace kestrune_file_bridge
