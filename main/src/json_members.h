#pragma once
// Member writers for the value types of the status snapshot that the shared writers of
// tide_link/json/json_writer.h do not cover. Each has the shared writers' shape: a comma before
// every member but the first, the key as a JSON string, a colon, then the value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tide_link/json/json_writer.h"

namespace kestrune_client {

inline void json_field_u64(tide_link::JsonObjectWriter& object, std::string_view key,
                           std::uint64_t value) {
  object.write_key(key);
  tide_link::json_write_u64(object.out(), value);
}

// A number, or null when absent.
template <class Unsigned>
void json_field_opt_unsigned(tide_link::JsonObjectWriter& object, std::string_view key,
                             const std::optional<Unsigned>& value) {
  object.write_key(key);
  if (value) {
    tide_link::json_write_u64(object.out(), *value);
  } else {
    object.out() += "null";
  }
}

inline void json_field_opt_bool(tide_link::JsonObjectWriter& object, std::string_view key,
                                std::optional<bool> value) {
  object.write_key(key);
  object.out() += !value ? "null" : (*value ? "true" : "false");
}

// A record written by `write_record(out, record)`, or null when absent.
template <class Record, class WriteRecord>
void json_field_opt_record(tide_link::JsonObjectWriter& object, std::string_view key,
                           const std::optional<Record>& record, WriteRecord write_record) {
  object.write_key(key);
  if (record) {
    write_record(object.out(), *record);
  } else {
    object.out() += "null";
  }
}

// An array of the records, each written by `write_record(out, record)`.
template <class Range, class WriteRecord>
void json_field_record_list(tide_link::JsonObjectWriter& object, std::string_view key,
                            const Range& records, WriteRecord write_record) {
  object.write_key(key);
  tide_link::json_write_array(object.out(), records, write_record);
}

}  // namespace kestrune_client
