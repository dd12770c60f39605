/*
 * Reads one NetworkItem, a list of them, or a bare id from buffered values, using the shared
 * NetworkItem spec for the first two.
 */
#include "tide_link/protocol/network_item.h"

#include "network_item_fields.h"
#include "tide_link/json/value_readers.h"

namespace tide_link {

ReadResult<NetworkItem> read_network_item(const BufferedValue& value) {
  return json::read_record<NetworkItem>(value);
}

ReadResult<std::vector<NetworkItem>> read_network_items(const BufferedValue& value) {
  return json::read_buffered<json::DefaultReader<std::vector<NetworkItem>>>(value);
}

// Uses the same reader as read_buffered_i64, so ids are signed 64-bit.
ReadResult<std::int64_t> read_buffered_id(const BufferedValue& value) {
  return json::read_buffered<json::I64Reader>(value);
}

}  // namespace tide_link
