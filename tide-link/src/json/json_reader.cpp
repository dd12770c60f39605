/*
 * Reads one JSON value from a text cursor and works out line and column for errors. The three
 * value functions differ only in the sink handed to the lexer: a JsonValue, a BufferedValue, or
 * one that discards what is read. They stop after one value, and the document functions then call
 * json_end_document to deal with what follows it.
 */
#include "tide_link/json/json_reader.h"

#include <cstddef>
#include <string>
#include <utility>

namespace tide_link {

using lexing::JsonLexer;
using lexing::kNoByte;

// Keeps pointers into the caller's text, so that text must outlive the reader.
JsonReader::JsonReader(std::string_view text)
    : begin_(text.data()), cursor_(text.data()), end_(text.data() + text.size()) {}

ReadError JsonReader::error_at(std::size_t byte_index, std::string message) const {
  const std::size_t size = static_cast<std::size_t>(end_ - begin_);
  if (byte_index != kNoByte && byte_index >= size) byte_index = size == 0 ? kNoByte : size - 1;
  if (byte_index == kNoByte) return ReadError{std::move(message), 1, 0};
  std::size_t line = 1;
  std::size_t line_start = 0;  // index of the first byte after the last line feed
  for (std::size_t i = 0; i <= byte_index; ++i) {
    if (begin_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return ReadError{std::move(message), line, byte_index + 1 - line_start};
}

// A position already set is kept; otherwise the error is placed on the last consumed byte.
ReadError JsonReader::locate(ReadError error) const {
  if (error.has_position()) return error;
  const std::size_t consumed = index();
  return error_at(consumed == 0 ? kNoByte : consumed - 1, std::move(error.message));
}

ReadResult<JsonValue> json_read_value(JsonReader& reader) {
  JsonLexer lexer(reader);
  JsonValue value;
  if (!lexer.read_value(value)) return Err(lexer.error());
  return value;
}

ReadResult<BufferedValue> json_read_buffered(JsonReader& reader) {
  JsonLexer lexer(reader);
  BufferedValue value;
  if (!lexer.read_value(value)) return Err(lexer.error());
  return value;
}

ReadStatus json_skip_value(JsonReader& reader) {
  JsonLexer lexer(reader);
  lexing::Skipped skipped;
  if (!lexer.read_value(skipped)) return Err(lexer.error());
  return ok_status();
}

ReadResult<std::string> json_read_key(JsonReader& reader) {
  auto key = json_read_key_view(reader);
  if (!key) return Err(std::move(key).error());
  return std::string(*key);
}

ReadResult<JsonValue> json_read_document(std::string_view text) {
  JsonReader reader(text);
  auto value = json_read_value(reader);
  if (!value) return value;
  if (auto end = json_end_document(reader); !end) return Err(std::move(end).error());
  return value;
}

ReadResult<BufferedValue> json_read_buffered_document(std::string_view text) {
  JsonReader reader(text);
  auto value = json_read_buffered(reader);
  if (!value) return value;
  if (auto end = json_end_document(reader); !end) return Err(std::move(end).error());
  return value;
}

}  // namespace tide_link
