#include "tide_link/json/json_reader.h"

namespace tide_link {

JsonReader::JsonReader(std::string_view text)
    : begin_(text.data()), cursor_(text.data()), end_(text.data() + text.size()) {}

ReadError JsonReader::error_at(std::size_t, std::string message) const {
  return ReadError{std::move(message), 1, 0};
}
ReadError JsonReader::locate(ReadError error) const { return error; }

namespace {
Err<ReadError> todo() { return Err(ReadError{"not implemented", 1, 0}); }
}  // namespace

ReadResult<JsonValue> json_read_value(JsonReader&) { return todo(); }
ReadResult<BufferedValue> json_read_buffered(JsonReader&) { return todo(); }
ReadStatus json_skip_value(JsonReader&) { return todo(); }
ReadResult<JsonToken> json_read_token(JsonReader&) { return todo(); }
ReadResult<bool> json_read_token_if_null(JsonReader&) { return todo(); }
ReadResult<bool> json_array_has_next(JsonReader&, bool&) { return todo(); }
ReadResult<bool> json_object_has_next_key(JsonReader&, bool&) { return todo(); }
ReadResult<std::string> json_read_key(JsonReader&) { return todo(); }
ReadResult<std::string_view> json_read_key_view(JsonReader&) { return todo(); }
ReadResult<std::optional<std::string_view>> json_next_key(JsonReader&, bool&) { return todo(); }
ReadStatus json_read_colon(JsonReader&) { return todo(); }
ReadStatus json_begin_array(JsonReader&) { return todo(); }
ReadStatus json_begin_object(JsonReader&) { return todo(); }
ReadStatus json_end_array(JsonReader&) { return todo(); }
ReadStatus json_end_object(JsonReader&) { return todo(); }
ReadStatus json_end_document(JsonReader&) { return todo(); }
ReadResult<JsonValue> json_read_document(std::string_view) { return todo(); }
ReadResult<BufferedValue> json_read_buffered_document(std::string_view) { return todo(); }

}  // namespace tide_link
