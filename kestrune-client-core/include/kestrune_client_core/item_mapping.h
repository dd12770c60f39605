#pragma once
// What one received item becomes in the game: an effect of this kind with this payload. The run
// profile holds one mapping per item id the run can receive; the game adapter answers with it.

#include "kestrune_client_core/delivery_json.h"
#include "kestrune_client_core/effect.h"
#include "tide_link/json/json_value.h"
#include "tide_link/json/record_reader.h"

namespace kestrune_client_core {

struct ItemMapping {
  EffectKind kind = EffectKind::Permanent;
  tide_link::JsonValue payload;  // any JSON value, null included

  // Equal kinds and payloads, payloads by JSON value equality (1 and 1.0 differ).
  friend bool operator==(const ItemMapping&, const ItemMapping&) = default;
};

// Reading (as a member of the profile, or alone): both keys required, each once, no other key
// ("unknown field `{}`, expected `kind` or `payload`"); `kind` is "Permanent" or "Repeatable",
// or an object of that one name with the value null; `payload` any JSON value, null included.
// The array form ["Permanent", payload] is accepted too.
inline const auto& json_spec(tide_link::json::JsonSpecTag<ItemMapping>) {
  namespace json = tide_link::json;
  static const auto spec = json::strict_record<ItemMapping>(
      "ItemMapping", json::required_field("kind", &ItemMapping::kind),
      json::required_field("payload", &ItemMapping::payload));
  return spec;
}

}  // namespace kestrune_client_core
