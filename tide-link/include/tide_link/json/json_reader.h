#pragma once
// The lexical reading steps shared by every reader of JSON text: whitespace (exactly space, tab,
// line feed, carriage return), RFC 8259 values, UTF-8 validation, and a nesting budget that
// allows at most 127 open arrays and objects.
//
// Every error of these steps carries a position naming one byte: an unexpected byte names itself,
// an unexpected end of text names the last byte of the text. Line = 1 + line feeds up to and
// including the named byte; column = bytes after the last of those line feeds up to and
// including it (a line feed itself is column 0 of the next line). Positions are computed only
// when an error is made.
//
// A reading error ends the whole read: the reader state is not used again after one.
//
// Reading an object by hand:
//
//   JsonReader reader(text);
//   if (auto s = json_begin_object(reader); !s) return Err(s.error());   // consumes "{"
//   bool first = true;
//   for (;;) {
//     auto key = json_next_key(reader, first);          // view valid until the next step
//     if (!key) return Err(key.error());
//     if (!*key) break;                                  // the next byte is "}"
//     if (auto s = json_read_colon(reader); !s) return Err(s.error());
//     if (**key == "name") { auto v = json_read_value(reader); ... }
//     else if (auto s = json_skip_value(reader); !s) return Err(s.error());
//   }
//   if (auto s = json_end_object(reader); !s) return Err(s.error());     // consumes "}"
//   if (auto s = json_end_document(reader); !s) return Err(s.error());   // only whitespace after
//
// Thread: a reader belongs to one thread; separate readers may run on separate threads.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/json_token.h"
#include "tide_link/json/json_value.h"
#include "tide_link/json/read_error.h"

namespace tide_link {

namespace lexing {
class JsonLexer;
}

// The state of one reading pass over a whole JSON text in memory. The text must outlive it.
class JsonReader {
 public:
  static constexpr int kNestingBudget = 128;

  explicit JsonReader(std::string_view text);
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  std::string_view text() const { return {begin_, static_cast<std::size_t>(end_ - begin_)}; }
  // Index of the next unread byte.
  std::size_t index() const { return static_cast<std::size_t>(cursor_ - begin_); }
  // Containers opened and not yet closed.
  int depth() const { return kNestingBudget - budget_; }

  // An error naming the byte at `byte_index`; a byte index of text().size() or more names the last
  // byte, and "before the text" (npos) names nothing (line 1, column 0).
  ReadError error_at(std::size_t byte_index, std::string message) const;
  // Gives an error without position the position of the byte last consumed; keeps one that has.
  ReadError locate(ReadError error) const;

 private:
  friend class lexing::JsonLexer;  // the steps' implementation (json_lexer.h)

  const char* begin_;
  const char* cursor_;
  const char* end_;
  int budget_ = kNestingBudget;
  std::string scratch_;  // decoded strings that held escapes
};

// Skips whitespace, then reads one value into a JsonValue.
ReadResult<JsonValue> json_read_value(JsonReader& reader);
// Skips whitespace, then reads one value into a BufferedValue (document order, duplicates kept).
ReadResult<BufferedValue> json_read_buffered(JsonReader& reader);
// Skips whitespace, then checks one value and steps over it, keeping nothing. Numbers are checked
// for syntax only.
ReadStatus json_skip_value(JsonReader& reader);
// Skips whitespace and reads the value at hand as a token: a scalar is consumed whole (a string
// token's text is valid until the next step); at an opening bracket or brace only the kind is
// returned and nothing is consumed.
inline ReadResult<JsonToken> json_read_token(JsonReader& reader);
// Skips whitespace; when a null follows, consumes it and returns true; otherwise consumes nothing
// and returns false. Fails at the end of the text or inside a misspelt null.
inline ReadResult<bool> json_read_token_if_null(JsonReader& reader);

// Before each element of an array whose "[" is consumed: true when an element follows (its first
// byte not consumed), false when the next byte is "]" (not consumed). `first` is set by the
// caller before the first call; the step clears it.
inline ReadResult<bool> json_array_has_next(JsonReader& reader, bool& first);
// Before each member of an object whose "{" is consumed: true when a key follows (its quotation
// mark not consumed), false when the next byte is "}" (not consumed).
inline ReadResult<bool> json_object_has_next_key(JsonReader& reader, bool& first);
// Consumes the key's opening quotation mark and reads the key (escapes decoded).
ReadResult<std::string> json_read_key(JsonReader& reader);
// As json_read_key; the view is valid until the next step.
inline ReadResult<std::string_view> json_read_key_view(JsonReader& reader);
// json_object_has_next_key, then json_read_key_view; nullopt at the end of the object.
inline ReadResult<std::optional<std::string_view>> json_next_key(JsonReader& reader, bool& first);
// Skips whitespace and consumes the ":" after a key.
inline ReadStatus json_read_colon(JsonReader& reader);

// Skips whitespace and opens the array or object whose "[" or "{" is next: takes one from the
// nesting budget ("recursion limit exceeded" for a 128th open container) and consumes the byte.
inline ReadStatus json_begin_array(JsonReader& reader);
inline ReadStatus json_begin_object(JsonReader& reader);
// Closes an array or object: consumes "]" or "}" and gives the budget back. A reader that stopped
// early meets "trailing comma" or "trailing characters" here.
inline ReadStatus json_end_array(JsonReader& reader);
inline ReadStatus json_end_object(JsonReader& reader);
// After the top-level value only whitespace may follow ("trailing characters").
inline ReadStatus json_end_document(JsonReader& reader);

// One whole document: a value with only whitespace after it.
ReadResult<JsonValue> json_read_document(std::string_view text);
ReadResult<BufferedValue> json_read_buffered_document(std::string_view text);

}  // namespace tide_link

#include "tide_link/json/json_lexer.h"  // IWYU pragma: export
