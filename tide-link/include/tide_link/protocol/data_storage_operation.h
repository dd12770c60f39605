#pragma once
// One step of a data-storage Set command: how the server changes the stored value.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tide_link/json/json_value.h"
#include "tide_link/json/json_writer.h"

namespace tide_link {

struct DataStorageOperation {
  struct Replace {
    JsonValue value;
  };
  struct Default {};
  struct Add {
    double value = 0.0;
  };
  struct AddList {
    std::vector<JsonValue> value;
  };
  struct Mul {
    double value = 0.0;
  };
  struct Pow {
    double value = 0.0;
  };
  struct Mod {
    double value = 0.0;
  };
  struct Floor {};
  struct Ceil {};
  struct Max {
    std::int64_t value = 0;
  };
  struct Min {
    std::int64_t value = 0;
  };
  struct And {
    std::int64_t value = 0;
  };
  struct Or {
    std::int64_t value = 0;
  };
  struct Xor {
    std::int64_t value = 0;
  };
  struct LeftShift {
    std::uint8_t value = 0;
  };
  struct RightShift {
    std::uint8_t value = 0;
  };
  struct Remove {
    JsonValue value;
  };
  struct Pop {
    std::int64_t value = 0;  // a list index
  };
  struct PopKey {
    std::string value;  // a dictionary key
  };
  struct UpdateList {
    std::vector<JsonValue> value;
  };
  struct Update {
    std::unordered_map<std::string, JsonValue> value;  // written in the map's own order
  };

  using Kind =
      std::variant<Replace, Default, Add, AddList, Mul, Pow, Mod, Floor, Ceil, Max, Min, And, Or,
                   Xor, LeftShift, RightShift, Remove, Pop, PopKey, UpdateList, Update>;
  Kind kind;
};

// The name written under "operation" ("add" for both Add and AddList, "pop" for Pop and PopKey).
std::string_view operation_name(const DataStorageOperation& operation);

// Appends the operation's object: "operation", then "value" when the variant carries one. A
// non-finite float is written null. Cannot fail.
void write_data_storage_operation(std::string& out, const DataStorageOperation& operation);

// Member writers for the Set command.
void json_field_operation_name(JsonObjectWriter& object, std::string_view key,
                               std::string_view name);
void json_field_operation_list(JsonObjectWriter& object, std::string_view key,
                               std::span<const DataStorageOperation> operations);

}  // namespace tide_link
