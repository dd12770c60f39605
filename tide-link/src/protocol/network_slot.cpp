/*
 * Turns buffered JSON values into slot types, slots, slot tables and number lists by handing each
 * to the reader for its type.
 */
#include "tide_link/protocol/network_slot.h"

#include "network_slot_fields.h"

namespace tide_link {

// Codes 0 to 2 pass; 3 gives "invalid value: 3, expected one of: 0, 1, 2".
ReadResult<SlotType> read_slot_type(const BufferedValue& value) {
  return json::read_buffered<SlotTypeReader>(value);
}

ReadResult<NetworkSlot> read_network_slot(const BufferedValue& value) {
  return json::read_record<NetworkSlot>(value);
}

ReadResult<SlotTable> read_slot_info(const BufferedValue& value) {
  return json::read_buffered<json::DefaultReader<SlotTable>>(value);
}

ReadResult<std::vector<std::uint32_t>> read_u32_list(const BufferedValue& value) {
  return json::read_buffered<json::DefaultReader<std::vector<std::uint32_t>>>(value);
}

}  // namespace tide_link
