/*
 * Supplies the record specs for versions and permission maps to the packet records that contain
 * them.
 */
#pragma once
// How the values that room packets share are read: versions and permission maps.

#include "protocol_value_readers.h"
#include "tide_link/json/record_reader.h"
#include "tide_link/protocol/network_version.h"
#include "tide_link/protocol/permission.h"

namespace tide_link {

// These four keys match those in write_network_version, so change both together. "class" is stored
// in class_name because class is a C++ keyword.
inline const auto& json_spec(json::JsonSpecTag<NetworkVersion>) {
  static const auto spec = json::record<NetworkVersion>(
      "NetworkVersion", json::required_field("major", &NetworkVersion::major),
      json::required_field("minor", &NetworkVersion::minor),
      json::required_field("build", &NetworkVersion::build),
      json::required_field("class", &NetworkVersion::class_name));
  return spec;
}

// Each member is required and checked on its own: 1, 7 and 3 fail at "remaining", since 3 is no
// permission code.
inline const auto& json_spec(json::JsonSpecTag<PermissionMap>) {
  static const auto spec = json::record<PermissionMap>(
      "PermissionMap", json::required_field<PermissionReader>("release", &PermissionMap::release),
      json::required_field<PermissionReader>("collect", &PermissionMap::collect),
      json::required_field<PermissionReader>("remaining", &PermissionMap::remaining));
  return spec;
}

}  // namespace tide_link
