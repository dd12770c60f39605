#pragma once
// Conversion of a buffered value into a JSON value: integers 0 or more become unsigned, a
// non-finite float becomes null, objects are sorted by key with a later duplicate replacing the
// earlier member. A buffered value read from JSON text always converts.

#include <string>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/json_value.h"
#include "tide_link/json/read_error.h"

namespace tide_link {

ReadResult<JsonValue> json_value_from_buffered(const BufferedValue& value);
// Moves the strings out of `value` instead of copying them.
ReadResult<JsonValue> json_value_from_buffered(BufferedValue&& value);
// Converts the entries of a buffered object.
ReadResult<JsonObject> json_object_from_buffered(const BufferedObject& object);
// The member name of one entry.
std::string json_key_from_buffered(const BufferedMember& member);
// Converts one entry into `object`, replacing an earlier member of the same name.
ReadStatus json_entry_from_buffered(JsonObject& object, const BufferedMember& member);

// The other way, for reading records from a JSON value through buffered readers.
BufferedValue buffered_from_json_value(const JsonValue& value);

}  // namespace tide_link
