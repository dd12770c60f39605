/*
 * Writes data storage operations as JSON objects with an "operation" name and, for all kinds but
 * Default, Floor and Ceil, a "value". The variant index picks the name and the ValueWriter
 * overload picks the form of the value, so two kinds may share a name and differ only in what they
 * carry. The list writer puts such objects into an array under a key.
 */
#include "tide_link/protocol/data_storage_operation.h"

#include <array>

namespace tide_link {
namespace {

using Op = DataStorageOperation;

// Indexed like DataStorageOperation::Kind.
constexpr std::array<std::string_view, std::variant_size_v<Op::Kind>> kOperationNames = {
    "replace",    "default",     "add",    "add", "mul", "pow",    "mod",
    "floor",      "ceil",        "max",    "min", "and", "or",     "xor",
    "left_shift", "right_shift", "remove", "pop", "pop", "update", "update",
};

// Used through std::visit, so each kind needs a matching overload here, even one that writes
// nothing.
struct ValueWriter {
  JsonObjectWriter& object;

  // These three kinds carry no operand, so the object ends after its name, as in
  // {"operation":"floor"}.
  void operator()(const Op::Default&) const {}
  void operator()(const Op::Floor&) const {}
  void operator()(const Op::Ceil&) const {}
  void operator()(const Op::Replace& op) const { json_field_value(object, "value", op.value); }
  void operator()(const Op::Remove& op) const { json_field_value(object, "value", op.value); }
  // Add writes a number and AddList a list, both under the name "add"; the type of "value" is what
  // tells them apart.
  void operator()(const Op::Add& op) const { json_field_f64(object, "value", op.value); }
  void operator()(const Op::Mul& op) const { json_field_f64(object, "value", op.value); }
  void operator()(const Op::Pow& op) const { json_field_f64(object, "value", op.value); }
  void operator()(const Op::Mod& op) const { json_field_f64(object, "value", op.value); }
  // From here to Pop the operands are written as 64-bit integers. A double cannot hold every
  // integer above 2^53, and the bitwise kinds need exact bits.
  void operator()(const Op::Max& op) const { json_field_i64(object, "value", op.value); }
  void operator()(const Op::Min& op) const { json_field_i64(object, "value", op.value); }
  void operator()(const Op::And& op) const { json_field_i64(object, "value", op.value); }
  void operator()(const Op::Or& op) const { json_field_i64(object, "value", op.value); }
  void operator()(const Op::Xor& op) const { json_field_i64(object, "value", op.value); }
  void operator()(const Op::Pop& op) const { json_field_i64(object, "value", op.value); }
  // Shift counts are written as 8-bit values, so they range from 0 to 255.
  void operator()(const Op::LeftShift& op) const { json_field_u8(object, "value", op.value); }
  void operator()(const Op::RightShift& op) const { json_field_u8(object, "value", op.value); }
  // Shares the name "pop" with Pop, but gives a string key where Pop gives an integer.
  void operator()(const Op::PopKey& op) const { json_field_string(object, "value", op.value); }
  void operator()(const Op::AddList& op) const { json_field_value_list(object, "value", op.value); }
  void operator()(const Op::UpdateList& op) const {
    json_field_value_list(object, "value", op.value);
  }
  // Shares the name "update" with UpdateList, but writes a map with string keys instead of a list.
  void operator()(const Op::Update& op) const {
    json_field_string_value_map(object, "value", op.value);
  }
};

}  // namespace

// Indexes 2 and 3 both give "add", so a name does not lead back to a single kind. The repeated
// entries must stay, or all later names would shift by one.
std::string_view operation_name(const DataStorageOperation& operation) {
  return kOperationNames[operation.kind.index()];
}

// The output string comes first so that this function can be passed as it is to json_write_array
// as the element writer.
void write_data_storage_operation(std::string& out, const DataStorageOperation& operation) {
  JsonObjectWriter object(out);
  json_field_operation_name(object, "operation", operation_name(operation));
  std::visit(ValueWriter{object}, operation.kind);
  object.finish();
}

// Writes the name as an ordinary JSON string; the caller supplies both key and name.
void json_field_operation_name(JsonObjectWriter& object, std::string_view key,
                               std::string_view name) {
  json_field_string(object, key, name);
}

void json_field_operation_list(JsonObjectWriter& object, std::string_view key,
                               std::span<const DataStorageOperation> operations) {
  // Writes the key into the object, then the array into the same string right after it.
  object.write_key(key);
  json_write_array(object.out(), operations, write_data_storage_operation);
}

}  // namespace tide_link
