#pragma once
// The room's rules for the release, collect and remaining commands.

#include <cstdint>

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

}  // namespace tide_link
