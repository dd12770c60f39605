/*
 * Reads a single permission or a permission map from buffered JSON.
 */
#include "tide_link/protocol/permission.h"

#include "protocol_value_readers.h"
#include "room_value_fields.h"

namespace tide_link {

// Codes 0, 1, 2, 6 and 7 pass; 3 to 5 fail.
ReadResult<Permission> read_permission(const BufferedValue& value) {
  return json::read_buffered<PermissionReader>(value);
}

ReadResult<PermissionMap> read_permission_map(const BufferedValue& value) {
  return json::read_record<PermissionMap>(value);
}

}  // namespace tide_link
