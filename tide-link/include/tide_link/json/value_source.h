#pragma once
// The three sources a value can be read from, behind one interface so that every value reader is
// written once: JSON text (TextSource, over a JsonReader), a buffered value (BufferedSource) and a
// JSON value (ValueSource). Readers are templates over the source type.
//
// Interface of a source (S) for one value:
//   ReadResult<JsonToken> token();      the value at hand; consumes a scalar read from text, not
//                                       an array or object
//   ReadResult<bool> take_null();       true (and consumed) when the value is null; nothing
//                                       consumed otherwise
//   std::size_t size_hint();            elements or members held (0 when read from text)
//   ReadStatus begin_array();           after token() gave Array
//   ReadResult<bool> next_element();    S element();   ReadStatus end_array();
//   ReadStatus end_record_array(n);     closes an array read as a record of n fields: elements
//                                       left over are an error
//   ReadStatus begin_object();          after token() gave Object
//   ReadResult<bool> next_member();     ReadResult<std::string_view> key();
//   ReadResult<S> value();              ReadStatus skip_value();   ReadStatus end_object();
//   ReadResult<JsonValue> read_json_value();  ReadResult<BufferedValue> read_buffered_value();
//                                       the whole value, instead of token()
//   ReadError locate(ReadError);        text: gives an error without position the position of
//                                       the byte last consumed; the others: unchanged
//
// A key view is valid until the source reads on.

#include <cstddef>
#include <string>
#include <string_view>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/found_text.h"
#include "tide_link/json/json_conversion.h"
#include "tide_link/json/json_reader.h"
#include "tide_link/json/json_token.h"
#include "tide_link/json/json_value.h"
#include "tide_link/json/read_error.h"

namespace tide_link::json {

class TextSource {
 public:
  static constexpr bool kIsText = true;

  explicit TextSource(JsonReader& reader) : reader_(&reader) {}

  ReadResult<JsonToken> token() { return json_read_token(*reader_); }
  ReadResult<bool> take_null();
  std::size_t size_hint() const { return 0; }

  ReadStatus begin_array() {
    first_ = true;
    return json_begin_array(*reader_);
  }
  ReadResult<bool> next_element() { return json_array_has_next(*reader_, first_); }
  TextSource element() { return TextSource(*reader_); }
  ReadStatus end_array() { return json_end_array(*reader_); }
  ReadStatus end_record_array(std::size_t) { return json_end_array(*reader_); }

  ReadStatus begin_object() {
    first_ = true;
    return json_begin_object(*reader_);
  }
  ReadResult<bool> next_member() { return json_object_has_next_key(*reader_, first_); }
  ReadResult<std::string_view> key() { return json_read_key_view(*reader_); }
  ReadResult<TextSource> value() {
    if (auto colon = json_read_colon(*reader_); !colon) return Err(std::move(colon).error());
    return TextSource(*reader_);
  }
  ReadStatus skip_value() {
    if (auto colon = json_read_colon(*reader_); !colon) return colon;
    return json_skip_value(*reader_);
  }
  ReadStatus end_object() { return json_end_object(*reader_); }

  ReadResult<JsonValue> read_json_value() { return json_read_value(*reader_); }
  ReadResult<BufferedValue> read_buffered_value() { return json_read_buffered(*reader_); }

  ReadError locate(ReadError error) const { return reader_->locate(std::move(error)); }

  JsonReader& reader() { return *reader_; }

 private:
  JsonReader* reader_;
  bool first_ = true;
};

class BufferedSource {
 public:
  static constexpr bool kIsText = false;

  explicit BufferedSource(const BufferedValue& value) : value_(&value) {}

  ReadResult<JsonToken> token() const { return token_of(*value_); }
  ReadResult<bool> take_null() const { return value_->is_null(); }
  std::size_t size_hint() const;

  ReadStatus begin_array() { return ok_status(); }
  ReadResult<bool> next_element() const { return next_ < value_->if_array()->size(); }
  BufferedSource element() { return BufferedSource((*value_->if_array())[next_++]); }
  ReadStatus end_array() { return ok_status(); }
  // "invalid length {held}, expected {n} elements in sequence" when elements are left over.
  ReadStatus end_record_array(std::size_t field_count) const;

  ReadStatus begin_object() { return ok_status(); }
  ReadResult<bool> next_member() const { return next_ < value_->if_object()->size(); }
  ReadResult<std::string_view> key() const {
    return std::string_view((*value_->if_object())[next_].key);
  }
  ReadResult<BufferedSource> value() {
    return BufferedSource((*value_->if_object())[next_++].value);
  }
  ReadStatus skip_value() {
    ++next_;
    return ok_status();
  }
  ReadStatus end_object() { return ok_status(); }

  ReadResult<JsonValue> read_json_value() const { return json_value_from_buffered(*value_); }
  ReadResult<BufferedValue> read_buffered_value() const { return *value_; }

  ReadError locate(ReadError error) const { return error; }

  const BufferedValue& buffered() const { return *value_; }

 private:
  const BufferedValue* value_;
  std::size_t next_ = 0;
};

class ValueSource {
 public:
  static constexpr bool kIsText = false;

  explicit ValueSource(const JsonValue& value) : value_(&value) {}

  ReadResult<JsonToken> token() const { return token_of(*value_); }
  ReadResult<bool> take_null() const { return value_->is_null(); }
  std::size_t size_hint() const;

  ReadStatus begin_array() { return ok_status(); }
  ReadResult<bool> next_element() const { return next_ < value_->if_array()->size(); }
  ValueSource element() { return ValueSource((*value_->if_array())[next_++]); }
  ReadStatus end_array() { return ok_status(); }
  // "invalid length {held}, expected fewer elements in array" when elements are left over.
  ReadStatus end_record_array(std::size_t field_count) const;

  ReadStatus begin_object() { return ok_status(); }
  ReadResult<bool> next_member() const { return next_ < value_->if_object()->size(); }
  ReadResult<std::string_view> key() const {
    return std::string_view((value_->if_object()->begin() + next_)->first);
  }
  ReadResult<ValueSource> value() {
    return ValueSource((value_->if_object()->begin() + next_++)->second);
  }
  ReadStatus skip_value() {
    ++next_;
    return ok_status();
  }
  ReadStatus end_object() { return ok_status(); }

  ReadResult<JsonValue> read_json_value() const { return *value_; }
  ReadResult<BufferedValue> read_buffered_value() const {
    return buffered_from_json_value(*value_);
  }

  ReadError locate(ReadError error) const { return error; }

 private:
  const JsonValue* value_;
  std::size_t next_ = 0;
};

}  // namespace tide_link::json
