/*
 * Gives plain value types, strings and id lists a named function that reads them out of an already
 * buffered JSON value. Each function only picks a reader type and hands the value to
 * json::read_buffered, so the accepted forms and the errors are settled by that reader. Nothing is
 * kept between calls, and a failure comes back in the ReadResult.
 */
#include "tide_link/json/value_readers.h"

namespace tide_link {

ReadResult<std::uint8_t> read_buffered_u8(const BufferedValue& value) {
  return json::read_buffered<json::U8Reader>(value);
}
ReadResult<std::uint16_t> read_buffered_u16(const BufferedValue& value) {
  return json::read_buffered<json::U16Reader>(value);
}
ReadResult<std::uint32_t> read_buffered_u32(const BufferedValue& value) {
  return json::read_buffered<json::U32Reader>(value);
}
ReadResult<std::uint64_t> read_buffered_u64(const BufferedValue& value) {
  return json::read_buffered<json::U64Reader>(value);
}
ReadResult<std::int64_t> read_buffered_i64(const BufferedValue& value) {
  return json::read_buffered<json::I64Reader>(value);
}
ReadResult<double> read_buffered_f64(const BufferedValue& value) {
  return json::read_buffered<json::F64Reader>(value);
}
ReadResult<bool> read_buffered_bool(const BufferedValue& value) {
  return json::read_buffered<json::BoolReader>(value);
}
ReadResult<std::string> read_buffered_string(const BufferedValue& value) {
  return json::read_buffered<json::StringReader>(value);
}
// Returns the same type as read_buffered_u32 but goes through a different reader, so the two
// cannot be swapped.
ReadResult<std::uint32_t> read_buffered_u32_string(const BufferedValue& value) {
  return json::read_buffered<json::U32StringReader>(value);
}
ReadResult<InternedString> read_buffered_interned(const BufferedValue& value) {
  return json::read_buffered<json::InternedReader>(value);
}
// IdListReader is also named for the location lists of Connected, so a change to that reader
// reaches both.
ReadResult<std::vector<std::int64_t>> read_buffered_id_list(const BufferedValue& value) {
  return json::read_buffered<json::IdListReader>(value);
}

}  // namespace tide_link
