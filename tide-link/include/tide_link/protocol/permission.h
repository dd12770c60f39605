#pragma once
// The room's rules for the release, collect and remaining commands.

#include <cstdint>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/read_error.h"

namespace tide_link {

// The five permission values of the Archipelago protocol; every other number is refused.
enum class Permission : std::uint8_t {
  Disabled = 0,     // the command may not be used
  Enabled = 1,      // the command may be used at any time
  Goal = 2,         // the command may be used once the player has reached the goal
  Auto = 6,         // the server runs it at the goal; the player may not
  AutoEnabled = 7,  // the server runs it at the goal; the player may at any time
};

struct PermissionMap {
  Permission release = Permission::Disabled;
  Permission collect = Permission::Disabled;
  Permission remaining = Permission::Disabled;

  friend bool operator==(const PermissionMap&, const PermissionMap&) = default;
};

// Readers of buffered values; errors carry no position. A permission is a u8 of 0, 1, 2, 6 or 7;
// another byte fails with "invalid value: {byte}, expected one of: 0, 1, 2, 6, 7".
ReadResult<Permission> read_permission(const BufferedValue& value);
ReadResult<PermissionMap> read_permission_map(const BufferedValue& value);

}  // namespace tide_link
