#pragma once
// BufferedValue: one JSON value exactly as read, held whole until a record reader knows what it
// is. Object members stay in document order and a repeated key gives two entries; nothing is
// sorted or merged. Numbers carry the same three kinds as JsonValue (unsigned, negative signed,
// float); a value built by hand may also hold a non-negative signed integer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tide_link {

class BufferedValue;
struct BufferedMember;

using BufferedArray = std::vector<BufferedValue>;
using BufferedObject = std::vector<BufferedMember>;

class BufferedValue {
 public:
  // The constructors that are no templates are defined below BufferedMember: clang instantiates
  // the variant's members eagerly, and they need BufferedMember complete.
  BufferedValue();  // null
  BufferedValue(std::nullptr_t);
  BufferedValue(bool value);
  // Stored as given: an std::int64_t of 0 or more stays signed.
  BufferedValue(std::uint64_t value);
  BufferedValue(std::int64_t value);
  // Other integer types as the text reader stores them: negative values signed, others unsigned.
  template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                                          !std::is_same_v<I, std::uint64_t> &&
                                          !std::is_same_v<I, std::int64_t>,
                                      int> = 0>
  BufferedValue(I value) : data_(integer_data(value)) {}
  BufferedValue(double value);
  BufferedValue(std::string value);
  BufferedValue(const char* value);
  BufferedValue(BufferedArray value);
  BufferedValue(BufferedObject value);

  bool is_null() const { return std::holds_alternative<std::monostate>(data_); }
  const bool* if_bool() const { return std::get_if<bool>(&data_); }
  const std::uint64_t* if_unsigned() const { return std::get_if<std::uint64_t>(&data_); }
  const std::int64_t* if_signed() const { return std::get_if<std::int64_t>(&data_); }
  const double* if_float() const { return std::get_if<double>(&data_); }
  const std::string* if_string() const { return std::get_if<std::string>(&data_); }
  std::string* if_string() { return std::get_if<std::string>(&data_); }
  const BufferedArray* if_array() const { return std::get_if<BufferedArray>(&data_); }
  BufferedArray* if_array() { return std::get_if<BufferedArray>(&data_); }
  const BufferedObject* if_object() const { return std::get_if<BufferedObject>(&data_); }
  BufferedObject* if_object() { return std::get_if<BufferedObject>(&data_); }

  friend bool operator==(const BufferedValue& a, const BufferedValue& b);

  using Data = std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string,
                            BufferedArray, BufferedObject>;
  const Data& data() const { return data_; }
  Data& data() { return data_; }

 private:
  template <class I>
  static Data integer_data(I value);

  Data data_;
};

// One object entry: a decoded key and its value.
struct BufferedMember {
  std::string key;
  BufferedValue value;

  friend bool operator==(const BufferedMember&, const BufferedMember&) = default;
};

template <class I>
inline BufferedValue::Data BufferedValue::integer_data(I value) {
  if constexpr (std::is_signed_v<I>) {
    if (value < 0) return static_cast<std::int64_t>(value);
  }
  return static_cast<std::uint64_t>(value);
}
inline BufferedValue::BufferedValue() = default;
inline BufferedValue::BufferedValue(std::nullptr_t) {}
inline BufferedValue::BufferedValue(bool value) : data_(value) {}
inline BufferedValue::BufferedValue(std::uint64_t value) : data_(value) {}
inline BufferedValue::BufferedValue(std::int64_t value) : data_(value) {}
inline BufferedValue::BufferedValue(double value) : data_(value) {}
inline BufferedValue::BufferedValue(std::string value) : data_(std::move(value)) {}
inline BufferedValue::BufferedValue(const char* value) : data_(std::string(value)) {}
inline BufferedValue::BufferedValue(BufferedArray value) : data_(std::move(value)) {}
inline BufferedValue::BufferedValue(BufferedObject value) : data_(std::move(value)) {}
inline bool operator==(const BufferedValue& a, const BufferedValue& b) {
  return a.data_ == b.data_;
}

// Builds one object entry.
inline BufferedMember buffered_member(std::string key, BufferedValue value) {
  return BufferedMember{std::move(key), std::move(value)};
}

}  // namespace tide_link
