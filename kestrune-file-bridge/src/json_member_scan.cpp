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
    if (backslashes % 2 == 0) return quote + 1;
    from = quote + 1;
  }
  return kNone;
}

// `at` is the first byte of a value; gives the index after it. Containers end at the bracket
// that balances the opening one, whatever its kind; scalars at the next delimiter.
std::size_t skip_value(std::string_view text, std::size_t at) {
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

}  // namespace

std::size_t scan_object_members(std::string_view text, std::span<const KnownValue> known,
                                std::vector<MemberSpan>& members) {
  members.clear();
  std::vector<bool> used(known.size(), false);
  std::size_t at = skip_whitespace(text, 0);
  if (at >= text.size() || text[at] != '{') return kNotAnObject;
  at = skip_whitespace(text, at + 1);
  if (at < text.size() && text[at] == '}') return at + 1;
  for (;;) {
    if (at >= text.size() || text[at] != '"') return kNotAnObject;
    const std::size_t key_end = skip_string(text, at);
    if (key_end == kNone) return kNotAnObject;
    MemberSpan member;
    member.raw_key = text.substr(at + 1, key_end - at - 2);
    at = skip_whitespace(text, key_end);
    if (at >= text.size() || text[at] != ':') return kNotAnObject;
    member.value_begin = skip_whitespace(text, at + 1);
    for (std::size_t i = 0; i < known.size(); ++i) {
      if (used[i] || known[i].bytes.empty() || known[i].raw_key != member.raw_key) continue;
      used[i] = true;
      if (text.substr(member.value_begin, known[i].bytes.size()) == known[i].bytes) {
        member.value_end = member.value_begin + known[i].bytes.size();
        member.known = true;
      }
      break;
    }
    if (!member.known) {
      member.value_end = skip_value(text, member.value_begin);
      if (member.value_end == kNone) return kNotAnObject;
    }
    members.push_back(member);
    at = skip_whitespace(text, member.value_end);
    if (at >= text.size()) return kNotAnObject;
    if (text[at] == '}') return at + 1;
    if (text[at] != ',') return kNotAnObject;
    at = skip_whitespace(text, at + 1);
  }
}

}  // namespace kestrune_file_bridge
