#pragma once
// JsonValue: an arbitrary JSON document in memory, owning all its strings and children.
//
// Numbers are exactly one of unsigned 64-bit, signed 64-bit (negative values only) or finite
// 64-bit float: a value of 0 or more given as a signed integer is stored unsigned, and a
// non-finite float becomes null. Objects hold unique keys sorted by their bytes; inserting a key
// that is already present replaces its value.
//
// Equality: equal kinds and equal values; an integer never equals a float (1 != 1.0); objects are
// equal when their key sets are equal and the values under each key are equal.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tide_link {

class JsonValue;
namespace json_detail {
struct ObjectAssembly;
}

using JsonArray = std::vector<JsonValue>;

// An object: members kept sorted by key bytes, keys unique.
class JsonObject {
 public:
  using Member = std::pair<std::string, JsonValue>;
  using const_iterator = std::vector<Member>::const_iterator;

  JsonObject() = default;
  JsonObject(std::initializer_list<Member> members);
  // Takes members in any order; for equal keys the later one wins.
  static JsonObject from_unsorted(std::vector<Member> members);
  // As above, moving the members out of the given range (left valid but unspecified).
  static JsonObject from_unsorted(std::span<Member> members);

  // Defined below JsonValue: clang instantiates the vector's members eagerly, and they need
  // JsonValue complete.
  std::size_t size() const;
  bool empty() const;
  const_iterator begin() const;
  const_iterator end() const;

  // The value under `key`, or nullptr.
  const JsonValue* find(std::string_view key) const;
  JsonValue* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Inserts or replaces; returns the stored value.
  JsonValue& insert_or_assign(std::string key, JsonValue value);
  // Removes `key`; returns whether it was present.
  bool erase(std::string_view key);

  friend bool operator==(const JsonObject& a, const JsonObject& b);

 private:
  friend struct json_detail::ObjectAssembly;  // builds read objects in key order

  std::vector<Member> members_;
};

class JsonValue {
 public:
  enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };
  enum class NumberKind : std::uint8_t { Unsigned, Signed, Float };

  JsonValue() = default;  // null
  JsonValue(std::nullptr_t) {}
  JsonValue(bool value) : data_(value) {}
  // Any integer type: non-negative values are stored unsigned, negative ones signed.
  template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
  JsonValue(I value) {
    if constexpr (std::is_signed_v<I>) {
      if (value < 0) {
        data_ = static_cast<std::int64_t>(value);
        return;
      }
    }
    data_ = static_cast<std::uint64_t>(value);
  }
  // A non-finite value becomes null.
  JsonValue(double value);
  JsonValue(std::string value) : data_(std::move(value)) {}
  JsonValue(std::string_view value) : data_(std::string(value)) {}
  JsonValue(const char* value) : data_(std::string(value)) {}
  JsonValue(JsonArray value) : data_(std::move(value)) {}
  JsonValue(JsonObject value) : data_(std::move(value)) {}

  Kind kind() const;
  // Only meaningful when kind() is Number.
  NumberKind number_kind() const;

  bool is_null() const { return std::holds_alternative<std::monostate>(data_); }
  bool is_bool() const { return std::holds_alternative<bool>(data_); }
  bool is_number() const { return kind() == Kind::Number; }
  bool is_unsigned() const { return std::holds_alternative<std::uint64_t>(data_); }
  bool is_signed() const { return std::holds_alternative<std::int64_t>(data_); }
  bool is_float() const { return std::holds_alternative<double>(data_); }
  bool is_string() const { return std::holds_alternative<std::string>(data_); }
  bool is_array() const { return std::holds_alternative<JsonArray>(data_); }
  bool is_object() const { return std::holds_alternative<JsonObject>(data_); }

  // Accessors: nullptr when the value is of another kind.
  const bool* if_bool() const { return std::get_if<bool>(&data_); }
  const std::uint64_t* if_unsigned() const { return std::get_if<std::uint64_t>(&data_); }
  const std::int64_t* if_signed() const { return std::get_if<std::int64_t>(&data_); }
  const double* if_float() const { return std::get_if<double>(&data_); }
  const std::string* if_string() const { return std::get_if<std::string>(&data_); }
  const JsonArray* if_array() const { return std::get_if<JsonArray>(&data_); }
  JsonArray* if_array() { return std::get_if<JsonArray>(&data_); }
  const JsonObject* if_object() const { return std::get_if<JsonObject>(&data_); }
  JsonObject* if_object() { return std::get_if<JsonObject>(&data_); }

  // Member of an object by key; nullptr when this is no object or the key is absent.
  const JsonValue* find(std::string_view key) const;

  friend bool operator==(const JsonValue& a, const JsonValue& b) { return a.data_ == b.data_; }

  using Data = std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string,
                            JsonArray, JsonObject>;
  const Data& data() const { return data_; }

 private:
  Data data_;
};

inline std::size_t JsonObject::size() const { return members_.size(); }
inline bool JsonObject::empty() const { return members_.empty(); }
inline JsonObject::const_iterator JsonObject::begin() const { return members_.begin(); }
inline JsonObject::const_iterator JsonObject::end() const { return members_.end(); }

}  // namespace tide_link
