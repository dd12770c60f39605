/*
 * Scans JSON text from a JsonReader's cursor and, under one set of grammar rules, yields single
 * tokens, whole JsonValue or BufferedValue trees, or just a syntax check. A JsonLexer lives for
 * one step; the cursor, nesting budget and scratch buffer that must last between steps belong to
 * the reader. The json_* functions at the end each make a lexer, run one step and turn `false`
 * into a ReadError. A caller walks a container by opening it, asking whether an entry follows,
 * reading that entry (key, colon and value in an object) and finally closing it, in that order.
 */
#pragma once
// The implementation of the lexical steps of json_reader.h, included at its end so that the steps
// that walk a record's members and values inline into the record readers. Not for direct use.
//
// Internally a failure is recorded (message and named byte) and `false` is returned; the steps
// turn it into a ReadError, computing the position only then.

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "tide_link/json/json_reader.h"
#include "tide_link/json/pending_member.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tide_link {
namespace lexing {

// Which end-of-text message is used depends on what was still open: `[1` gives the list message,
// because a comma or bracket is due, while `[1,` gives the value message.
inline constexpr const char* kEofList = "EOF while parsing a list";
inline constexpr const char* kEofObject = "EOF while parsing an object";
inline constexpr const char* kEofString = "EOF while parsing a string";
inline constexpr const char* kEofValue = "EOF while parsing a value";
inline constexpr const char* kExpectedColon = "expected `:`";
inline constexpr const char* kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr const char* kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr const char* kExpectedIdent = "expected ident";
inline constexpr const char* kExpectedValue = "expected value";
inline constexpr const char* kInvalidEscape = "invalid escape";
inline constexpr const char* kInvalidNumber = "invalid number";
inline constexpr const char* kNumberOutOfRange = "number out of range";
inline constexpr const char* kInvalidUnicode = "invalid unicode code point";
inline constexpr const char* kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr const char* kKeyMustBeString = "key must be a string";
inline constexpr const char* kLoneSurrogate = "lone leading surrogate in hex escape";
inline constexpr const char* kTrailingComma = "trailing comma";
inline constexpr const char* kTrailingCharacters = "trailing characters";
inline constexpr const char* kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
inline constexpr const char* kRecursionLimit = "recursion limit exceeded";

// Stands for "no byte to name". It is used when the text is empty, and error_byte_ holds it until
// a step fails.
inline constexpr std::size_t kNoByte = static_cast<std::size_t>(-1);

// Byte classes of the string scanner: 0 plain ASCII, 1 quotation mark, 2 backslash, 3 control
// byte, 4 start of a multi-byte UTF-8 sequence (or an invalid byte).
inline constexpr std::array<std::uint8_t, 256> make_string_classes() {
  // Bytes not set below keep class 0. That includes DEL (0x7F), since JSON bars only the control
  // bytes under 0x20 from strings.
  std::array<std::uint8_t, 256> classes{};
  for (int c = 0; c < 0x20; ++c) classes[c] = 3;
  classes['"'] = 1;
  classes['\\'] = 2;
  for (int c = 0x80; c < 0x100; ++c) classes[c] = 4;
  return classes;
}
inline constexpr std::array<std::uint8_t, 256> kStringClass = make_string_classes();

// Exactly the four bytes JSON counts as whitespace. Others, such as form feed, are not skipped and
// fail as an unexpected byte in the step that meets them.
inline constexpr std::array<bool, 256> make_whitespace() {
  std::array<bool, 256> table{};
  table[' '] = table['\t'] = table['\n'] = table['\r'] = true;
  return table;
}
inline constexpr std::array<bool, 256> kWhitespace = make_whitespace();

inline constexpr std::array<std::int8_t, 256> make_hex() {
  std::array<std::int8_t, 256> table{};
  // Zero is a real digit value, so the zero-filled table needs -1 to mark bytes that are no hex
  // digit; read_hex4 tests for a negative entry.
  for (auto& v : table) v = -1;
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<std::int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<std::int8_t>(c - 'A' + 10);
  return table;
}
inline constexpr std::array<std::int8_t, 256> kHex = make_hex();

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Plain char may be signed, so a byte such as 0xC3 would index the tables above with a negative
// number without this cast.
inline unsigned char byte_of(char c) { return static_cast<unsigned char>(c); }

// A number literal's kind and value, as read from the text.
struct Number {
  // Tells which one of the three values below counts; the other two keep their zeros. scan_number
  // uses Signed for negative integers only, so 5 is Unsigned and -5 is Signed.
  JsonTokenKind kind = JsonTokenKind::Unsigned;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0.0;
};

// Reading into nothing: checks the text only.
struct Skipped {};

// Appends one code point as one to four bytes. U+00E9 takes the second branch: 0xC0 | 3 gives
// 0xC3, then 0x80 | 0x29 gives 0xA9. The code must not be a surrogate or exceed 0x10FFFF;
// read_escape, the caller here, sees to both.
inline void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Refers to the reader without owning it, so the reader must outlive the lexer. A step that
// returns false has recorded its error, which is not cleared again: after a failure, take error()
// and drop the lexer. String views handed out point into the input or into the reader's scratch
// buffer, and the latter kind is overwritten by the next string that holds an escape.
class JsonLexer {
 public:
  explicit JsonLexer(JsonReader& reader) : r_(reader) {}

  // Call this only after a step has returned false; until then the message is still null.
  ReadError error() const { return r_.error_at(error_byte_, error_message_); }

  // ---- Failures ----
  bool fail_at(const char* message, const char* byte) {
    // Only the pointer is kept, so a message must be a constant like those above. The byte is
    // stored as an offset from the start of the text, and the false result lets a caller write
    // `return fail_at(...)`.
    error_message_ = message;
    error_byte_ = static_cast<std::size_t>(byte - r_.begin_);
    return false;
  }
  // An unexpected end of text names the last byte.
  bool fail_eof(const char* message) {
    error_message_ = message;
    // For a text of five bytes this names byte 4. An empty text has no last byte and gets kNoByte.
    error_byte_ =
        r_.end_ == r_.begin_ ? kNoByte : static_cast<std::size_t>(r_.end_ - r_.begin_ - 1);
    return false;
  }

  bool at_end() const { return r_.cursor_ == r_.end_; }
  // Reads the byte without a bounds check, so at_end() must have been ruled out first.
  char peek() const { return *r_.cursor_; }
  [[gnu::always_inline]] void skip_whitespace() {
    const char* c = r_.cursor_;
    const char* end = r_.end_;
    while (c != end && kWhitespace[byte_of(*c)]) ++c;
    r_.cursor_ = c;
  }

  // ---- Values ----

  template <class Tree>
  bool read_value(Tree& out) {
    // The first byte after whitespace decides the kind of value, and arrays and objects come back
    // here for their contents, so the recursion is as deep as the nesting and is bounded by the
    // budget. `out` is assigned only once the value has been read in full; on failure it keeps
    // what it held.
    skip_whitespace();
    if (at_end()) return fail_eof(kEofValue);
    switch (peek()) {
      case '"': {
        ++r_.cursor_;
        if constexpr (std::is_same_v<Tree, Skipped>) {
          return scan_string(nullptr);
        } else {
          std::string_view text;
          if (!read_string(text)) return false;
          // The copy is needed because the view may lie in the scratch buffer, which a later
          // escaped string overwrites.
          out = Tree(std::string(text));
          return true;
        }
      }
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9': {
        if constexpr (std::is_same_v<Tree, Skipped>) {
          return scan_number(nullptr);
        } else {
          Number number;
          if (!read_number(number)) return false;
          switch (number.kind) {
            case JsonTokenKind::Unsigned:
              out = Tree(number.unsigned_value);
              break;
            case JsonTokenKind::Signed:
              out = Tree(number.signed_value);
              break;
            default:
              out = Tree(number.float_value);
              break;
          }
          return true;
        }
      }
      case 't':
        if (!read_literal("true")) return false;
        if constexpr (!std::is_same_v<Tree, Skipped>) out = Tree(true);
        return true;
      case 'f':
        if (!read_literal("false")) return false;
        if constexpr (!std::is_same_v<Tree, Skipped>) out = Tree(false);
        return true;
      case 'n':
        if (!read_literal("null")) return false;
        if constexpr (!std::is_same_v<Tree, Skipped>) out = Tree();
        return true;
      case '[':
        return read_array(out);
      case '{':
        return read_object(out);
      default:
        return fail_at(kExpectedValue, r_.cursor_);
    }
  }

  template <class Tree>
  bool read_array(Tree& out) {
    if (!begin_container()) return false;
    bool first = true;
    bool more = false;
    if constexpr (std::is_same_v<Tree, Skipped>) {
      while (array_has_next(first, more) && more) {
        if (!read_value(out)) return false;
      }
      // The loop ends both at the closing bracket and on a failed step. Only the recorded message
      // tells the two apart, so without this test a broken array would pass as a finished one.
      if (error_message_ != nullptr) return false;
    } else {
      std::vector<Tree> elements;
      while (array_has_next(first, more) && more) {
        // The element is made first and then read in place. The reference stays valid during the
        // recursion because a nested array collects into a vector of its own.
        elements.emplace_back();
        if (!read_value(elements.back())) return false;
      }
      if (error_message_ != nullptr) return false;
      out = Tree(std::move(elements));
    }
    ++r_.cursor_;  // the closing bracket, seen by array_has_next
    // Hands back the unit taken by begin_container. The budget therefore limits depth, not the
    // number of containers: `[[],[],[]]` is two deep.
    ++r_.budget_;
    return true;
  }

  // Reads in one of three ways. Skipped checks only; JsonValue gathers members on the shared
  // per-thread stack and assembles them at the end; BufferedValue keeps every entry in document
  // order, repeated keys included.
  template <class Tree>
  bool read_object(Tree& out) {
    if (!begin_container()) return false;
    bool first = true;
    bool more = false;
    std::string_view key;
    if constexpr (std::is_same_v<Tree, Skipped>) {
      while (object_has_next_key(first, more) && more) {
        if (!read_key(key) || !read_colon() || !read_value(out)) return false;
      }
      if (error_message_ != nullptr) return false;
    } else if constexpr (std::is_same_v<Tree, JsonValue>) {
      auto& stack = member_stack();
      std::string& escaped_keys = escaped_key_bytes();
      // All nesting levels share one stack, and each object owns the part from its base on. In
      // `{"a":1,"b":{"c":2}}` the outer base is 0 and holds a; the inner object starts at base 1,
      // pushes c, takes it off again, and then b is put at position 1.
      const std::size_t base = stack.size();
      const std::size_t escaped_base = escaped_keys.size();
      const std::string_view text = r_.text();
      while (object_has_next_key(first, more) && more) {
        // Must start as false for every key: read_string sets the flag when it meets an escape but
        // does not reset it.
        bool escaped = false;
        // Leaves the loop instead of returning, here and in the other failures below, so that the
        // shared stack is cut back before the error is reported.
        if (!read_key(key, escaped) || !read_colon()) break;
        std::size_t key_begin = static_cast<std::size_t>(key.data() - text.data());
        if (escaped) {
          // The decoded key sits in the scratch buffer, which the next escaped string would
          // overwrite, so its bytes are copied and the offset counts from the start of the copies.
          // Offsets are stored rather than views because the buffer may move as it grows: escaped
          // keys of 3 and 5 bytes would start at 0 and 3.
          key_begin = escaped_keys.size();
          escaped_keys.append(key);
        }
        skip_whitespace();
        // At the end of the text the NUL sends control to the last branch, where read_value
        // reports the missing value.
        const char next = at_end() ? '\0' : peek();
        if (next == '{' || next == '[') {
          // A container may hold objects, which grow the stack: read it aside, then move it in.
          JsonValue nested;
          if (!read_value(nested)) break;
          stack.emplace_back(key_begin, key.size(), escaped, std::move(nested));
        } else if (next == '-' || is_digit(next)) {
          // Scalars are made in their slot: assigning into a held value costs a visit each.
          Number number;
          if (!read_number(number)) break;
          emplace_number(stack, key_begin, key.size(), escaped, number);
        } else if (next == '"') {
          ++r_.cursor_;
          std::string_view string;
          if (!read_string(string)) break;
          stack.emplace_back(key_begin, key.size(), escaped, string);
        } else {
          // What is left here is true, false, null or an error. None of these pushes onto the
          // stack, so the slot can be filled in place without its reference going stale.
          stack.emplace_back(key_begin, key.size(), escaped);
          if (!read_value(stack.back().value)) break;
        }
      }
      // Reached by a break as well as by a failed object_has_next_key. The stack outlives this
      // lexer, so the members of the abandoned object must be removed; otherwise they would stay
      // there for the rest of the thread.
      if (error_message_ != nullptr) {
        stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(base), stack.end());
        escaped_keys.resize(escaped_base);
        return false;
      }
      // The span starts at base, which leaves out the members of enclosing objects that are still
      // being read. It points into the stack, so the object must be assembled before the erase
      // below.
      out = JsonValue(json_detail::assemble_object(
          std::span<json_detail::PendingMember>(stack.data() + base, stack.size() - base), text,
          escaped_keys));
      stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(base), stack.end());
      escaped_keys.resize(escaped_base);
      constexpr std::size_t kKeptMembers = std::size_t{1} << 14;
      if (base == 0 && stack.capacity() > kKeptMembers) {
        std::vector<json_detail::PendingMember>().swap(stack);
        std::string().swap(escaped_keys);
      }
    } else {
      BufferedObject members;
      while (object_has_next_key(first, more) && more) {
        if (!read_key(key) || !read_colon()) return false;
        members.push_back(BufferedMember{std::string(key), BufferedValue()});
        if (!read_value(members.back().value)) return false;
      }
      if (error_message_ != nullptr) return false;
      out = BufferedValue(std::move(members));
    }
    ++r_.cursor_;  // the closing brace, seen by object_has_next_key
    ++r_.budget_;
    return true;
  }

  static void emplace_number(std::vector<json_detail::PendingMember>& stack, std::size_t key_begin,
                             std::size_t key_size, bool escaped, const Number& number) {
    switch (number.kind) {
      case JsonTokenKind::Unsigned:
        stack.emplace_back(key_begin, key_size, escaped, number.unsigned_value);
        break;
      case JsonTokenKind::Signed:
        stack.emplace_back(key_begin, key_size, escaped, number.signed_value);
        break;
      default:
        stack.emplace_back(key_begin, key_size, escaped, number.float_value);
        break;
    }
  }

  // Members of the objects being read into JsonValues, innermost last, and the decoded bytes of
  // their keys that held escapes. Kept per thread across objects and documents, so that each
  // object is allocated once, at its final size; a very large one is given back when the
  // outermost object is done.
  static std::vector<json_detail::PendingMember>& member_stack() {
    thread_local std::vector<json_detail::PendingMember> stack;
    return stack;
  }
  static std::string& escaped_key_bytes() {
    thread_local std::string bytes;
    return bytes;
  }

  // Takes one from the nesting budget and consumes the opening bracket or brace at the cursor.
  bool begin_container() {
    // The unit that would bring the budget to 0 is refused and given back, so a budget of N allows
    // N - 1 open containers. With 3, two levels open (3 to 2, 2 to 1) and the third fails at its
    // bracket.
    if (--r_.budget_ == 0) {
      ++r_.budget_;
      return fail_at(kRecursionLimit, r_.cursor_);
    }
    ++r_.cursor_;
    return true;
  }

  // The cursor moves only when the whole word matches: `tru` at the end of the text is an
  // end-of-text failure, and `trux` fails at the x. What follows the word is not looked at, so in
  // `truex` the x is left for the next step to refuse.
  bool read_literal(std::string_view literal) {
    const char* c = r_.cursor_;
    for (const char expected : literal) {
      if (c == r_.end_) return fail_eof(kEofValue);
      if (*c != expected) return fail_at(kExpectedIdent, c);
      ++c;
    }
    r_.cursor_ = c;
    return true;
  }

  // ---- Stepping ----

  [[gnu::always_inline]] bool array_has_next(bool& first, bool& more) {
    skip_whitespace();
    if (at_end()) return fail_eof(kEofList);
    const char c = peek();
    // The bracket is left in place for the caller to consume, by read_array itself or by
    // end_array.
    if (c == ']') {
      more = false;
      return true;
    }
    // Before the first element no comma is due, and the byte is not judged here: in `[,1]` this
    // step succeeds and reading the value then fails at the comma.
    if (first) {
      first = false;
      more = true;
      return true;
    }
    if (c != ',') return fail_at(kExpectedListCommaOrEnd, r_.cursor_);
    ++r_.cursor_;
    skip_whitespace();
    if (at_end()) return fail_eof(kEofValue);
    // After a comma an element must follow, so `[1,]` fails at the bracket rather than counting as
    // a finished array.
    if (peek() == ']') return fail_at(kTrailingComma, r_.cursor_);
    more = true;
    return true;
  }

  [[gnu::always_inline]] bool object_has_next_key(bool& first, bool& more) {
    skip_whitespace();
    if (at_end()) return fail_eof(kEofObject);
    const char c = peek();
    if (c == '}') {
      more = false;
      return true;
    }
    if (first) {
      first = false;
      // Unlike the array step, this one checks the first byte itself, so `{1:2}` fails at the 1
      // before any key is read.
      if (c != '"') return fail_at(kKeyMustBeString, r_.cursor_);
      more = true;
      return true;
    }
    if (c != ',') return fail_at(kExpectedObjectCommaOrEnd, r_.cursor_);
    ++r_.cursor_;
    skip_whitespace();
    if (at_end()) return fail_eof(kEofValue);
    if (peek() == '"') {
      more = true;
      return true;
    }
    if (peek() == '}') return fail_at(kTrailingComma, r_.cursor_);
    return fail_at(kKeyMustBeString, r_.cursor_);
  }

  // Consumes the opening quotation mark at the cursor and reads the key.
  [[gnu::always_inline]] bool read_key(std::string_view& key) {
    bool escaped = false;
    return read_key(key, escaped);
  }
  // As above; `escaped` tells whether the key held an escape (its view is then of the scratch
  // buffer, not of the text).
  [[gnu::always_inline]] bool read_key(std::string_view& key, bool& escaped) {
    // No whitespace is skipped here: object_has_next_key has already brought the cursor to the
    // quotation mark.
    if (at_end()) return fail_eof(kEofValue);
    if (peek() != '"') return fail_at(kKeyMustBeString, r_.cursor_);
    ++r_.cursor_;
    return read_string(key, escaped);
  }

  [[gnu::always_inline]] bool read_colon() {
    skip_whitespace();
    if (at_end()) return fail_eof(kEofObject);
    if (peek() != ':') return fail_at(kExpectedColon, r_.cursor_);
    ++r_.cursor_;
    return true;
  }

  // ---- Strings ----

  // After the opening quotation mark: reads up to and including the closing one. The text is a
  // view of the input when the string holds no escape, else of the scratch buffer.
  [[gnu::always_inline]] bool read_string(std::string_view& text) {
    bool escaped = false;
    return read_string(text, escaped);
  }
  [[gnu::always_inline]] bool read_string(std::string_view& text, bool& escaped) {
    const char* start = r_.cursor_;
    if (!scan_plain()) return false;
    if (peek() == '"') {
      text = std::string_view(start, static_cast<std::size_t>(r_.cursor_ - start));
      ++r_.cursor_;
      return true;
    }
    // An escape: continue in the scratch buffer.
    escaped = true;
    std::string& scratch = r_.scratch_;
    // The scratch buffer starts with the bytes before the first backslash, and the cursor still
    // stands on that backslash. For `a\nb` it holds `a`; scan_string then finds an empty plain
    // run, adds the line feed and at last appends `b`.
    scratch.assign(start, r_.cursor_);
    if (!scan_string(&scratch)) return false;
    text = scratch;
    return true;
  }

  // Advances over plain bytes and valid UTF-8 until a quotation mark or backslash.
  bool scan_plain() {
    const char* c = r_.cursor_;
    const char* end = r_.end_;
    for (;;) {
      c = skip_plain_ascii(c, end);
      if (c == end) {
        r_.cursor_ = c;
        return fail_eof(kEofString);
      }
      switch (kStringClass[byte_of(*c)]) {
        case 0:
          ++c;
          break;
        case 1:
        case 2:
          // The cursor stops on the mark itself, so the caller can peek to tell the end of the
          // string from an escape.
          r_.cursor_ = c;
          return true;
        case 3:
          return fail_at(kControlCharacter, c);
        default:
          if (!skip_utf8(c)) return false;
      }
    }
  }

  // Skips printable ASCII other than the quotation mark and backslash, sixteen bytes at a time
  // where the processor has SSE2, then eight at a time.
  static const char* skip_plain_ascii(const char* c, const char* end) {
#if defined(__SSE2__)
    const __m128i quote16 = _mm_set1_epi8('"');
    const __m128i backslash16 = _mm_set1_epi8('\\');
    const __m128i space16 = _mm_set1_epi8(0x20);
    // A block is loaded only when that many bytes remain, so nothing past `end` is read. A plain
    // run of 29 bytes up to the end takes one step of sixteen, one of eight and five single bytes.
    while (end - c >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
      // Signed, so bytes of 0x80 and more count as below the space as well.
      const __m128i special = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(bytes, quote16), _mm_cmpeq_epi8(bytes, backslash16)),
          _mm_cmplt_epi8(bytes, space16));
      const int marks = _mm_movemask_epi8(special);
      // Bit i of the mask belongs to byte i, so the count of trailing zeros is the distance to the
      // first special byte: a mask of binary 1000 gives c + 3. The zero test must come first,
      // because the count is undefined for 0.
      if (marks != 0) return c + __builtin_ctz(static_cast<unsigned>(marks));
      c += 16;
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    while (end - c >= 8) {
      std::uint64_t word;
      // A copy instead of a pointer cast, since `c` may have any alignment.
      std::memcpy(&word, c, 8);
      // The XOR makes a byte zero exactly where it equals the mark, and subtracting 1 from zero
      // sets its high bit. A quotation mark gives 0x00 and then 0xFF; the letter A gives 0x63 and
      // then 0x62, which stays unmarked.
      const std::uint64_t quote = word ^ (kOnes * '"');
      const std::uint64_t backslash = word ^ (kOnes * '\\');
      // A high bit marks each byte that is below 0x20, a quotation mark, a backslash or 0x80+.
      const std::uint64_t special =
          ((word - kOnes * 0x20) | (quote - kOnes) | (backslash - kOnes) | word) & kHighs;
      if (special != 0) {
        // The lowest marked byte is exact; bytes after it may be marked falsely, never before.
        return c + (__builtin_ctzll(special) >> 3);
      }
      c += 8;
    }
    while (c != end && kStringClass[byte_of(*c)] == 0) ++c;
    return c;
  }

  // At a byte of 0x80 or more: steps over one valid UTF-8 sequence.
  bool skip_utf8(const char*& c) {
    const char* end = r_.end_;
    const unsigned char lead = byte_of(*c);
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    int continuations = 0;
    // Leads 0x80 to 0xC1 (stray continuations and overlong forms) and those above 0xF4 match no
    // branch and are refused. The special bounds apply to the second byte: after 0xE0 and 0xF0
    // they shut out overlong forms, and after 0xF4 anything beyond U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuations = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuations = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuations = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return fail_at(kInvalidUnicode, c);
    }
    ++c;
    for (int i = 0; i < continuations; ++i, ++c) {
      if (c == end) return fail_eof(kEofString);
      const unsigned char b = byte_of(*c);
      if (b < low || b > high) return fail_at(kInvalidUnicode, c);
      // Only the first continuation byte has a narrowed range; later ones may be anything from
      // 0x80 to 0xBF.
      low = 0x80;
      high = 0xBF;
    }
    return true;
  }

  // From the cursor to past the closing quotation mark, decoding into `out` (nullptr: check only).
  bool scan_string(std::string* out) {
    for (;;) {
      const char* start = r_.cursor_;
      if (!scan_plain()) return false;
      if (out != nullptr) out->append(start, r_.cursor_);
      if (peek() == '"') {
        ++r_.cursor_;
        return true;
      }
      ++r_.cursor_;  // the backslash
      if (!read_escape(out)) return false;
    }
  }

  bool read_escape(std::string* out) {
    if (at_end()) return fail_eof(kEofString);
    const char letter = peek();
    char decoded = 0;
    switch (letter) {
      case '"':
        decoded = '"';
        break;
      case '\\':
        decoded = '\\';
        break;
      case '/':
        decoded = '/';
        break;
      case 'b':
        decoded = '\b';
        break;
      case 'f':
        decoded = '\f';
        break;
      case 'n':
        decoded = '\n';
        break;
      case 'r':
        decoded = '\r';
        break;
      case 't':
        decoded = '\t';
        break;
      case 'u': {
        ++r_.cursor_;
        std::uint32_t code = 0;
        if (!read_hex4(code)) return false;
        // A low half cannot come first. read_hex4 has moved past the digits, so cursor_ - 1 names
        // the last of them.
        if (code >= 0xDC00 && code <= 0xDFFF) return fail_at(kLoneSurrogate, r_.cursor_ - 1);
        if (code >= 0xD800 && code <= 0xDBFF) {
          if (at_end()) return fail_eof(kEofString);
          if (peek() != '\\') return fail_at(kUnexpectedEndOfHexEscape, r_.cursor_);
          ++r_.cursor_;
          if (at_end()) return fail_eof(kEofString);
          if (peek() != 'u') return fail_at(kUnexpectedEndOfHexEscape, r_.cursor_);
          ++r_.cursor_;
          std::uint32_t low = 0;
          if (!read_hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return fail_at(kLoneSurrogate, r_.cursor_ - 1);
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out != nullptr) append_utf8(*out, code);
        // Returns here because the cursor is already past the hex digits; the shared step below
        // would swallow one byte more.
        return true;
      }
      default:
        return fail_at(kInvalidEscape, r_.cursor_);
    }
    ++r_.cursor_;
    if (out != nullptr) out->push_back(decoded);
    return true;
  }

  bool read_hex4(std::uint32_t& code) {
    // With fewer than four bytes left the text is reported as ended, whatever those bytes are, so
    // the loop below can read without bounds checks.
    if (r_.end_ - r_.cursor_ < 4) {
      r_.cursor_ = r_.end_;
      return fail_eof(kEofString);
    }
    for (int i = 0; i < 4; ++i) {
      const std::int8_t digit = kHex[byte_of(*r_.cursor_)];
      if (digit < 0) return fail_at(kInvalidEscape, r_.cursor_);
      // Shifts in four bits per digit, so `code` must be 0 on entry: `00e9` goes through 0, 0, 0xE
      // and 0xE9.
      code = (code << 4) | static_cast<std::uint32_t>(digit);
      ++r_.cursor_;
    }
    return true;
  }

  // ---- Numbers ----

  // Checks the syntax of the literal at the cursor and steps over it. With `number`, also
  // converts it; integer digits are accumulated on the way.
  bool scan_number(Number* number) {
    // The caller must have seen a minus sign or a digit at the cursor; the first byte is read
    // unchecked.
    const char* start = r_.cursor_;
    const char* c = start;
    const char* end = r_.end_;
    bool negative = false;
    if (*c == '-') {
      negative = true;
      ++c;
      if (c == end) return fail_eof(kEofValue);
      if (!is_digit(*c)) return fail_at(kInvalidNumber, c);
    }
    std::uint64_t magnitude = 0;
    bool overflow = false;
    if (*c == '0') {
      ++c;
      // A leading zero must stand alone: `01` fails at the 1, while `0`, `0.5` and `0e3` go on.
      if (c != end && is_digit(*c)) return fail_at(kInvalidNumber, c);
    } else {
      const char* digits = c;
      while (std::endian::native == std::endian::little && end - c >= 8) {
        std::uint64_t eight;
        if (!eight_digits(c, eight)) break;
        // For `1234567890` the first step yields 12345678, and the loop below adds 9 and 0. A very
        // long literal makes the sum wrap, which does no harm because `overflow` is then set and
        // the value is not used.
        magnitude = magnitude * 100'000'000 + eight;
        c += 8;
      }
      while (c != end && is_digit(*c)) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(*c - '0');
        ++c;
      }
      // Nineteen digits always fit; of twenty, those above UINT64_MAX (no leading zero here).
      const auto count = c - digits;
      if (count > 19) {
        // Both texts have twenty digits, so comparing them as text orders them as numbers.
        // 18446744073709551616 is above the limit and is read as a float instead.
        overflow = count > 20 || std::string_view(digits, 20) > "18446744073709551615";
      }
    }
    bool is_float = false;
    if (c != end && *c == '.') {
      is_float = true;
      ++c;
      if (c == end) return fail_eof(kInvalidNumber);
      if (!is_digit(*c)) return fail_at(kInvalidNumber, c);
      while (c != end && is_digit(*c)) ++c;
    }
    if (c != end && (*c == 'e' || *c == 'E')) {
      is_float = true;
      ++c;
      if (c != end && (*c == '+' || *c == '-')) ++c;
      if (c == end) return fail_eof(kInvalidNumber);
      if (!is_digit(*c)) return fail_at(kInvalidNumber, c);
      while (c != end && is_digit(*c)) ++c;
    }
    r_.cursor_ = c;
    // A check without conversion ends here, so it does not test the range: `1e999` passes when
    // skipped but fails when its value is wanted.
    if (number == nullptr) return true;

    if (!is_float && !overflow) {
      if (!negative) {
        number->kind = JsonTokenKind::Unsigned;
        number->unsigned_value = magnitude;
        return true;
      }
      if (magnitude == 0) {  // minus zero is a float
        number->kind = JsonTokenKind::Float;
        number->float_value = -0.0;
        return true;
      }
      if (magnitude <= (std::uint64_t{1} << 63)) {
        number->kind = JsonTokenKind::Signed;
        // The negation is done in unsigned arithmetic because 2^63 has no positive signed form;
        // for that magnitude the result is the lowest std::int64_t. One further,
        // -9223372036854775809, falls through to the float conversion.
        number->signed_value = static_cast<std::int64_t>(0 - magnitude);
        return true;
      }
    }
    number->kind = JsonTokenKind::Float;
    // Converts the whole literal again from its sign on, which also covers integers too long for
    // 64 bits. When the result is out of range, from_chars leaves float_value unchanged, so it has
    // to be set by hand below.
    const auto result = std::from_chars(start, c, number->float_value);
    if (result.ec == std::errc::result_out_of_range) {
      if (overflows(start, c)) return fail_at(kNumberOutOfRange, c - 1);
      number->float_value = negative ? -0.0 : 0.0;  // below the smallest float: reads as zero
    }
    return true;
  }

  bool read_number(Number& number) { return scan_number(&number); }

  // Whether the eight bytes at `c` are all digits, and if so their value. Ids and counts are
  // mostly longer than eight digits; a byte at a time, the digit loop dominates reading them.
  static bool eight_digits(const char* c, std::uint64_t& value) {
    std::uint64_t word;
    std::memcpy(&word, c, 8);
    // Each byte is 0x30..0x39 exactly when its high nibble is 3 and adding 6 keeps it so.
    constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ULL;
    constexpr std::uint64_t kThrees = 0x3030303030303030ULL;
    // The second test rules out the bytes after 9 that share its high nibble. A colon is 0x3A and
    // becomes 0x40, so it fails; the digit 5 is 0x35 and becomes 0x3B, so it passes.
    if ((word & kHighNibbles) != kThrees ||
        ((word + 0x0606060606060606ULL) & kHighNibbles) != kThrees) {
      return false;
    }
    word -= kThrees;  // the first digit is the lowest byte (little-endian only)
    // Each of these lines joins neighbouring groups and masks away the leftovers. `12345678`
    // becomes 12, 34, 56, 78, then 1234 and 5678, then 12345678.
    word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFULL;
    word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFULL;
    value = (word * 10000 + (word >> 32)) & 0xFFFFFFFFULL;
    return true;
  }

  // For a literal the float conversion refused: whether it is too large (rather than too small).
  static bool overflows(const char* start, const char* end) {
    // A rough sign is enough, because the literal is already known to lie outside the float range,
    // far from 1 on either side. `1e400` gives 1 + 400, which is above 0 and so too large;
    // `1e-400` gives 1 - 400, so too small.
    const char* c = start;
    if (*c == '-') ++c;
    long long magnitude = 0;  // decimal exponent of the first significant digit, roughly
    bool seen_significant = false;
    for (; c != end && is_digit(*c); ++c) {
      if (*c != '0') seen_significant = true;
      if (seen_significant) ++magnitude;
    }
    if (c != end && *c == '.') {
      for (++c; c != end && is_digit(*c); ++c) {
        if (seen_significant) continue;
        // Each zero after the point lowers the exponent by one, and so does the first significant
        // digit: 0.001 ends at -3.
        --magnitude;
        if (*c != '0') seen_significant = true;
      }
    }
    long long exponent = 0;
    if (c != end && (*c == 'e' || *c == 'E')) {
      ++c;
      bool negative_exponent = false;
      if (*c == '+' || *c == '-') negative_exponent = *c++ == '-';
      for (; c != end; ++c) {
        // Stops adding digits once the value reaches a thousand million, so a long exponent cannot
        // overflow. Eleven nines stay at 9999999999, which still settles the sign for ordinary
        // literals.
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (*c - '0');
      }
      if (negative_exponent) exponent = -exponent;
    }
    return magnitude + exponent > 0;
  }

  // ---- Tokens ----

  [[gnu::always_inline]] bool read_token(JsonToken& token) {
    skip_whitespace();
    if (at_end()) return fail_eof(kEofValue);
    switch (peek()) {
      case '"': {
        ++r_.cursor_;
        std::string_view text;
        if (!read_string(text)) return false;
        token = JsonToken::of_string(text);
        return true;
      }
      case 't':
        token = JsonToken::of_bool(true);
        return read_literal("true");
      case 'f':
        token = JsonToken::of_bool(false);
        return read_literal("false");
      case 'n':
        token = JsonToken::null();
        return read_literal("null");
      case '[':
        // The bracket is not consumed, nor is the brace below, because begin() expects to find it
        // at the cursor when the caller goes on to open the container.
        token = JsonToken::of_kind(JsonTokenKind::Array);
        return true;
      case '{':
        token = JsonToken::of_kind(JsonTokenKind::Object);
        return true;
      default:
        if (peek() == '-' || is_digit(peek())) {
          Number number;
          if (!read_number(number)) return false;
          token.kind = number.kind;
          token.unsigned_value = number.unsigned_value;
          token.signed_value = number.signed_value;
          token.float_value = number.float_value;
          return true;
        }
        return fail_at(kExpectedValue, r_.cursor_);
    }
  }

  // ---- Closing steps ----

  [[gnu::always_inline]] bool end_array() {
    skip_whitespace();
    if (at_end()) return fail_eof(kEofList);
    if (peek() == ']') {
      ++r_.cursor_;
      ++r_.budget_;
      return true;
    }
    // Serves a caller that stops before the array does. If two elements were wanted, `[1,2,3]`
    // fails at the 3 as trailing characters, while `[1,2,]` is called a trailing comma.
    if (peek() == ',') {
      ++r_.cursor_;
      skip_whitespace();
      if (at_end()) return fail_eof(kTrailingCharacters);
      if (peek() == ']') return fail_at(kTrailingComma, r_.cursor_);
    }
    return fail_at(kTrailingCharacters, r_.cursor_);
  }

  [[gnu::always_inline]] bool end_object() {
    skip_whitespace();
    if (at_end()) return fail_eof(kEofObject);
    if (peek() == '}') {
      ++r_.cursor_;
      // Returns the unit taken when the object was opened, so every successful begin needs its
      // matching end, or the depth left for later values shrinks.
      ++r_.budget_;
      return true;
    }
    // Here the comma itself is named, whatever comes after it; end_array looks one byte further.
    if (peek() == ',') return fail_at(kTrailingComma, r_.cursor_);
    return fail_at(kTrailingCharacters, r_.cursor_);
  }

  bool end_document() {
    skip_whitespace();
    if (!at_end()) return fail_at(kTrailingCharacters, r_.cursor_);
    return true;
  }

  // Opens the container whose byte is next (after whitespace).
  [[gnu::always_inline]] bool begin(char bracket) {
    skip_whitespace();
    if (at_end()) return fail_eof(kEofValue);
    if (peek() != bracket) return fail_at(kExpectedValue, r_.cursor_);
    return begin_container();
  }

 private:
  JsonReader& r_;
  // Null means that no step has failed; the loops in read_array and read_object rely on this.
  const char* error_message_ = nullptr;
  std::size_t error_byte_ = kNoByte;
};

}  // namespace lexing

// A string token refers to the input or the scratch buffer, so copy its text before reading
// another string. For an array or object only the kind is returned, and the contents still have to
// be walked or read.
[[gnu::always_inline]] inline ReadResult<JsonToken> json_read_token(JsonReader& reader) {
  lexing::JsonLexer lexer(reader);
  JsonToken token;
  if (!lexer.read_token(token)) return Err(lexer.error());
  return token;
}

[[gnu::always_inline]] inline ReadResult<bool> json_read_token_if_null(JsonReader& reader) {
  lexing::JsonLexer lexer(reader);
  lexer.skip_whitespace();
  if (lexer.at_end()) {
    lexer.fail_eof(lexing::kEofValue);
    return Err(lexer.error());
  }
  // When the value is not null, only whitespace has been consumed, so it can still be read by
  // another step. A leading n commits to null: `nul` is an error, not false.
  if (lexer.peek() != 'n') return false;
  if (!lexer.read_literal("null")) return Err(lexer.error());
  return true;
}

// The lexer is made anew for each call, so the caller keeps `first`: set it to true when the
// container is opened, and use a separate one for each nesting level.
[[gnu::always_inline]] inline ReadResult<bool> json_array_has_next(JsonReader& reader,
                                                                   bool& first) {
  lexing::JsonLexer lexer(reader);
  bool more = false;
  if (!lexer.array_has_next(first, more)) return Err(lexer.error());
  return more;
}

[[gnu::always_inline]] inline ReadResult<bool> json_object_has_next_key(JsonReader& reader,
                                                                        bool& first) {
  lexing::JsonLexer lexer(reader);
  bool more = false;
  if (!lexer.object_has_next_key(first, more)) return Err(lexer.error());
  return more;
}

// The view may lie in the scratch buffer. Compare or copy the key before reading a value that may
// hold an escaped string.
[[gnu::always_inline]] inline ReadResult<std::string_view> json_read_key_view(JsonReader& reader) {
  lexing::JsonLexer lexer(reader);
  std::string_view key;
  if (!lexer.read_key(key)) return Err(lexer.error());
  return key;
}

[[gnu::always_inline]] inline ReadResult<std::optional<std::string_view>> json_next_key(
    JsonReader& reader, bool& first) {
  lexing::JsonLexer lexer(reader);
  bool more = false;
  if (!lexer.object_has_next_key(first, more)) return Err(lexer.error());
  // An empty optional means the closing brace was met. It is left for json_end_object, so the end
  // of the members is not an error and must not be taken for one.
  if (!more) return std::optional<std::string_view>();
  std::string_view key;
  if (!lexer.read_key(key)) return Err(lexer.error());
  return std::optional<std::string_view>(key);
}

[[gnu::always_inline]] inline ReadStatus json_read_colon(JsonReader& reader) {
  lexing::JsonLexer lexer(reader);
  if (!lexer.read_colon()) return Err(lexer.error());
  return ok_status();
}

[[gnu::always_inline]] inline ReadStatus json_begin_array(JsonReader& reader) {
  lexing::JsonLexer lexer(reader);
  if (!lexer.begin('[')) return Err(lexer.error());
  return ok_status();
}

[[gnu::always_inline]] inline ReadStatus json_begin_object(JsonReader& reader) {
  lexing::JsonLexer lexer(reader);
  if (!lexer.begin('{')) return Err(lexer.error());
  return ok_status();
}

[[gnu::always_inline]] inline ReadStatus json_end_array(JsonReader& reader) {
  lexing::JsonLexer lexer(reader);
  if (!lexer.end_array()) return Err(lexer.error());
  return ok_status();
}

[[gnu::always_inline]] inline ReadStatus json_end_object(JsonReader& reader) {
  lexing::JsonLexer lexer(reader);
  if (!lexer.end_object()) return Err(lexer.error());
  return ok_status();
}

// The last step of a document: only whitespace may remain, so `{} x` fails at the x.
[[gnu::always_inline]] inline ReadStatus json_end_document(JsonReader& reader) {
  lexing::JsonLexer lexer(reader);
  if (!lexer.end_document()) return Err(lexer.error());
  return ok_status();
}

}  // namespace tide_link
