/*
 * Answers what a record reader asks of its input: whether a null comes next, how many entries to
 * expect, and whether array elements were left over. The text source asks its token reader, while
 * the other two look at the value they point to.
 */
#include "tide_link/json/value_source.h"

#include "tide_link/json/read_error_texts.h"

namespace tide_link::json {

ReadResult<bool> TextSource::take_null() { return json_read_token_if_null(*reader_); }

// Anything but an array or object gives 0, which means no hint and not a failure.
std::size_t BufferedSource::size_hint() const {
  if (const auto* array = value_->if_array()) return array->size();
  if (const auto* object = value_->if_object()) return object->size();
  return 0;
}

// The value must be an array here, because the result of if_array() is used directly. With 3
// fields, 4 elements held and next_ at 3, the error gives length 4 against "3 elements in
// sequence".
ReadStatus BufferedSource::end_record_array(std::size_t field_count) const {
  const std::size_t held = value_->if_array()->size();
  if (next_ >= held) return ok_status();
  std::string expected = std::to_string(field_count);
  expected += field_count == 1 ? " element in sequence" : " elements in sequence";
  return Err(invalid_length_error(held, expected));
}

std::size_t ValueSource::size_hint() const {
  if (const auto* array = value_->if_array()) return array->size();
  if (const auto* object = value_->if_object()) return object->size();
  return 0;
}

// The field count is ignored: the error text is fixed here, unlike the one from BufferedSource.
ReadStatus ValueSource::end_record_array(std::size_t) const {
  const std::size_t held = value_->if_array()->size();
  if (next_ >= held) return ok_status();
  return Err(invalid_length_error(held, "fewer elements in array"));
}

}  // namespace tide_link::json
