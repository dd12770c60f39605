#pragma once
// The server's answers to data-storage requests: Retrieved (for Get) and SetReply (for a Set that
// asked for a reply, or a watched key that changed).

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/json_value.h"
#include "tide_link/json/read_error.h"

namespace tide_link {

struct Retrieved {
  // Key to value; a key the storage does not hold has a null value. No order.
  std::unordered_map<std::string, JsonValue> keys;

  friend bool operator==(const Retrieved&, const Retrieved&) = default;
};

struct SetReply {
  std::string key;
  JsonValue value;                          // the new value; null allowed
  std::optional<JsonValue> original_value;  // absent and null are both none
  std::optional<std::uint32_t> slot;        // the slot whose Set caused the change

  friend bool operator==(const SetReply&, const SetReply&) = default;
};

// Readers of a packet body; errors carry no position.
ReadResult<Retrieved> read_retrieved(BufferedValue body);
ReadResult<SetReply> read_set_reply(BufferedValue body);

}  // namespace tide_link
