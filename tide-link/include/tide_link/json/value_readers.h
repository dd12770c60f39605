#pragma once
// Value readers: one type per kind of field value, each supplying
//
//   using value_type = ...;
//   static void write_expected(std::string& out);          the expected text of its errors
//   template <class Source> static ReadResult<value_type> read(Source& source);
//
// over any source of value_source.h. Integers are never taken from floats (not even 1.0) nor
// from strings; floats are taken from any number. Out-of-range integers give "invalid value",
// every other kind "invalid type". Lists, sets and maps read from a buffered value or JSON value
// reserve room for at most what the container holds and never more than 1 MiB worth up front.
//
// DefaultReader<T> picks the reader for a C++ type: bool, the unsigned integer types up to 64
// bits, std::int64_t, double, std::string, InternedString, JsonValue, BufferedValue,
// std::optional, std::vector, std::unordered_set, std::set, std::unordered_map, std::map (keys:
// std::string, InternedString, or std::uint32_t held in a string), and every type that declares a
// reading spec (record_reader.h, tagged_enum.h).
//
// Call read_value<Reader>(source) rather than Reader::read(source) when reading a nested value:
// it positions an error from JSON text at the byte last consumed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tide_link/interned_string.h"
#include "tide_link/json/integer_text.h"
#include "tide_link/json/read_error_texts.h"
#include "tide_link/json/value_source.h"

namespace tide_link::json {

template <class Reader>
std::string expected_text() {
  std::string out;
  Reader::write_expected(out);
  return out;
}

template <class Reader>
ReadError invalid_type(const JsonToken& found) {
  return invalid_type_error(found, expected_text<Reader>());
}
template <class Reader>
ReadError invalid_value(const JsonToken& found) {
  return invalid_value_error(found, expected_text<Reader>());
}

template <class Reader, class Source>
ReadResult<typename Reader::value_type> read_value(Source& source) {
  auto result = Reader::read(source);
  if (!result) return Err(source.locate(std::move(result).error()));
  return result;
}

// Runs the closing step of a container after `error` arose inside it, as the text reader does
// before positioning an error: the closing step's own error is dropped.
template <class Source>
ReadError close_after_error(Source& source, ReadError error, bool is_object) {
  if constexpr (Source::kIsText) {
    if (!error.has_position()) {
      (void)(is_object ? source.end_object() : source.end_array());
    }
  }
  return source.locate(std::move(error));
}

// The number of elements a container reserves before reading.
template <class T>
std::size_t reservation_for(std::size_t held) {
  constexpr std::size_t kMaxBytes = std::size_t{1} << 20;
  return std::min(held, std::max<std::size_t>(1, kMaxBytes / sizeof(T)));
}

// ---- Integers and other scalars ----

// Unsigned integer of at most `Max`; `Name` supplies the expected text.
template <class T, class Name>
struct UnsignedReader {
  using value_type = T;
  static void write_expected(std::string& out) { out += Name::kText; }
  template <class Source>
  static ReadResult<T> read(Source& source) {
    auto token = source.token();
    if (!token) return Err(std::move(token).error());
    if (token->kind == JsonTokenKind::Unsigned) {
      if (token->unsigned_value <= std::numeric_limits<T>::max()) {
        return static_cast<T>(token->unsigned_value);
      }
      return Err(invalid_value<UnsignedReader>(*token));
    }
    if (token->kind == JsonTokenKind::Signed) {
      if (token->signed_value >= 0 &&
          static_cast<std::uint64_t>(token->signed_value) <= std::numeric_limits<T>::max()) {
        return static_cast<T>(token->signed_value);
      }
      return Err(invalid_value<UnsignedReader>(*token));
    }
    return Err(invalid_type<UnsignedReader>(*token));
  }
};

struct U8Name {
  static constexpr std::string_view kText = "u8";
};
struct U16Name {
  static constexpr std::string_view kText = "u16";
};
struct U32Name {
  static constexpr std::string_view kText = "u32";
};
struct U64Name {
  static constexpr std::string_view kText = "u64";
};
struct UsizeName {
  static constexpr std::string_view kText = "usize";
};

using U8Reader = UnsignedReader<std::uint8_t, U8Name>;
using U16Reader = UnsignedReader<std::uint16_t, U16Name>;
using U32Reader = UnsignedReader<std::uint32_t, U32Name>;
using U64Reader = UnsignedReader<std::uint64_t, U64Name>;
// An unsigned 64-bit count whose errors say "usize".
using SizeReader = UnsignedReader<std::uint64_t, UsizeName>;

struct I64Reader {
  using value_type = std::int64_t;
  static void write_expected(std::string& out) { out += "i64"; }
  template <class Source>
  static ReadResult<std::int64_t> read(Source& source) {
    auto token = source.token();
    if (!token) return Err(std::move(token).error());
    if (token->kind == JsonTokenKind::Signed) return token->signed_value;
    if (token->kind == JsonTokenKind::Unsigned) {
      if (token->unsigned_value <= static_cast<std::uint64_t>(INT64_MAX)) {
        return static_cast<std::int64_t>(token->unsigned_value);
      }
      return Err(invalid_value<I64Reader>(*token));
    }
    return Err(invalid_type<I64Reader>(*token));
  }
};

struct F64Reader {
  using value_type = double;
  static void write_expected(std::string& out) { out += "f64"; }
  template <class Source>
  static ReadResult<double> read(Source& source) {
    auto token = source.token();
    if (!token) return Err(std::move(token).error());
    switch (token->kind) {
      case JsonTokenKind::Float:
        return token->float_value;
      case JsonTokenKind::Unsigned:
        return static_cast<double>(token->unsigned_value);
      case JsonTokenKind::Signed:
        return static_cast<double>(token->signed_value);
      default:
        return Err(invalid_type<F64Reader>(*token));
    }
  }
};

struct BoolReader {
  using value_type = bool;
  static void write_expected(std::string& out) { out += "a boolean"; }
  template <class Source>
  static ReadResult<bool> read(Source& source) {
    auto token = source.token();
    if (!token) return Err(std::move(token).error());
    if (token->kind == JsonTokenKind::Bool) return token->boolean;
    return Err(invalid_type<BoolReader>(*token));
  }
};

struct StringReader {
  using value_type = std::string;
  static void write_expected(std::string& out) { out += "a string"; }
  template <class Source>
  static ReadResult<std::string> read(Source& source) {
    auto token = source.token();
    if (!token) return Err(std::move(token).error());
    if (token->kind == JsonTokenKind::String) return std::string(token->text);
    return Err(invalid_type<StringReader>(*token));
  }
};

// A string whose text is interned.
struct InternedReader {
  using value_type = InternedString;
  static void write_expected(std::string& out) { out += "a borrowed string"; }
  template <class Source>
  static ReadResult<InternedString> read(Source& source) {
    auto token = source.token();
    if (!token) return Err(std::move(token).error());
    if (token->kind == JsonTokenKind::String) return intern(token->text);
    return Err(invalid_type<InternedReader>(*token));
  }
};

// An unsigned 32-bit number held in a string ("+7", "007"); see integer_text.h.
struct U32StringReader {
  using value_type = std::uint32_t;
  static void write_expected(std::string& out) { out += "a string"; }
  template <class Source>
  static ReadResult<std::uint32_t> read(Source& source) {
    auto token = source.token();
    if (!token) return Err(std::move(token).error());
    if (token->kind == JsonTokenKind::String) return parse_u32_text(token->text);
    return Err(invalid_type<U32StringReader>(*token));
  }
};

// Any JSON value, taken whole (null included).
struct JsonValueReader {
  using value_type = JsonValue;
  static void write_expected(std::string& out) { out += "any valid JSON value"; }
  template <class Source>
  static ReadResult<JsonValue> read(Source& source) {
    return source.read_json_value();
  }
};

// Any value, kept as read (document order, duplicates kept).
struct BufferedValueReader {
  using value_type = BufferedValue;
  static void write_expected(std::string& out) { out += "any valid JSON value"; }
  template <class Source>
  static ReadResult<BufferedValue> read(Source& source) {
    return source.read_buffered_value();
  }
};

// null gives none; anything else is read by `Inner`.
template <class Inner>
struct OptionalReader {
  using value_type = std::optional<typename Inner::value_type>;
  static void write_expected(std::string& out) { Inner::write_expected(out); }
  template <class Source>
  static ReadResult<value_type> read(Source& source) {
    auto is_null = source.take_null();
    if (!is_null) return Err(std::move(is_null).error());
    if (*is_null) return value_type();
    auto inner = Inner::read(source);
    if (!inner) return Err(std::move(inner).error());
    return value_type(std::move(*inner));
  }
};

// ---- Containers ----

// Reads the elements of an array with `Element`, handing each to `add`.
template <class Element, class Container, class Add>
struct SequenceReader {
  using value_type = Container;
  static void write_expected(std::string& out) { out += "a sequence"; }
  template <class Source>
  static ReadResult<Container> read(Source& source) {
    auto token = source.token();
    if (!token) return Err(std::move(token).error());
    if (token->kind != JsonTokenKind::Array) return Err(invalid_type<SequenceReader>(*token));
    Container container;
    if constexpr (requires { container.reserve(std::size_t{}); }) {
      container.reserve(reservation_for<typename Element::value_type>(source.size_hint()));
    }
    if (auto begun = source.begin_array(); !begun) return Err(std::move(begun).error());
    for (;;) {
      auto more = source.next_element();
      if (!more) return Err(close_after_error(source, std::move(more).error(), false));
      if (!*more) break;
      auto element_source = source.element();
      auto element = read_value<Element>(element_source);
      if (!element) return Err(close_after_error(source, std::move(element).error(), false));
      Add{}(container, std::move(*element));
    }
    if (auto ended = source.end_array(); !ended) return Err(std::move(ended).error());
    return container;
  }
};

struct PushBack {
  template <class C, class V>
  void operator()(C& container, V&& value) const {
    container.push_back(std::forward<V>(value));
  }
};
struct Insert {
  template <class C, class V>
  void operator()(C& container, V&& value) const {
    container.insert(std::forward<V>(value));
  }
};

template <class Element>
using ListReader = SequenceReader<Element, std::vector<typename Element::value_type>, PushBack>;
// A repeated element counts once.
template <class Element, class Set = std::unordered_set<typename Element::value_type>>
using SetReader = SequenceReader<Element, Set, Insert>;

// The signed 64-bit ids of items and locations.
using IdListReader = ListReader<I64Reader>;

// Map keys are read from the decoded key text.
struct StringKey {
  using value_type = std::string;
  static ReadResult<std::string> from_key(std::string_view key) { return std::string(key); }
};
struct InternedKey {
  using value_type = InternedString;
  static ReadResult<InternedString> from_key(std::string_view key) { return intern(key); }
};
struct U32StringKey {
  using value_type = std::uint32_t;
  static ReadResult<std::uint32_t> from_key(std::string_view key) { return parse_u32_text(key); }
};

// An object read as a map; a later duplicate key replaces the earlier entry.
template <class Key, class Value,
          class Map = std::unordered_map<typename Key::value_type, typename Value::value_type>>
struct MapReader {
  using value_type = Map;
  static void write_expected(std::string& out) { out += "a map"; }
  template <class Source>
  static ReadResult<Map> read(Source& source) {
    auto token = source.token();
    if (!token) return Err(std::move(token).error());
    if (token->kind != JsonTokenKind::Object) return Err(invalid_type<MapReader>(*token));
    Map map;
    if constexpr (requires { map.reserve(std::size_t{}); }) {
      map.reserve(reservation_for<typename Map::value_type>(source.size_hint()));
    }
    if (auto begun = source.begin_object(); !begun) return Err(std::move(begun).error());
    for (;;) {
      auto more = source.next_member();
      if (!more) return Err(close_after_error(source, std::move(more).error(), true));
      if (!*more) break;
      auto key_text = source.key();
      if (!key_text) return Err(close_after_error(source, std::move(key_text).error(), true));
      auto key = Key::from_key(*key_text);
      if (!key) return Err(close_after_error(source, std::move(key).error(), true));
      auto value_source = source.value();
      if (!value_source) {
        return Err(close_after_error(source, std::move(value_source).error(), true));
      }
      auto value = read_value<Value>(*value_source);
      if (!value) return Err(close_after_error(source, std::move(value).error(), true));
      map.insert_or_assign(std::move(*key), std::move(*value));
    }
    if (auto ended = source.end_object(); !ended) return Err(std::move(ended).error());
    return map;
  }
};

// ---- Picking a reader by C++ type ----

template <class T>
struct JsonSpecTag {};

// A type with a reading spec: `json_spec(JsonSpecTag<T>)` found by argument-dependent lookup in
// T's namespace, returning an object with write_expected(out) and read(source).
template <class T>
concept HasJsonSpec = requires(std::string& out) {
  json_spec(JsonSpecTag<T>{}).write_expected(out);
};

template <class T>
struct SpecReader {
  using value_type = T;
  static void write_expected(std::string& out) { json_spec(JsonSpecTag<T>{}).write_expected(out); }
  template <class Source>
  static ReadResult<T> read(Source& source) {
    return json_spec(JsonSpecTag<T>{}).read(source);
  }
};

template <class T, class Enable = void>
struct DefaultReaderFor;

template <class T>
using DefaultReader = typename DefaultReaderFor<T>::type;

template <>
struct DefaultReaderFor<bool> {
  using type = BoolReader;
};
template <>
struct DefaultReaderFor<std::uint8_t> {
  using type = U8Reader;
};
template <>
struct DefaultReaderFor<std::uint16_t> {
  using type = U16Reader;
};
template <>
struct DefaultReaderFor<std::uint32_t> {
  using type = U32Reader;
};
template <>
struct DefaultReaderFor<std::uint64_t> {
  using type = U64Reader;
};
template <>
struct DefaultReaderFor<std::int64_t> {
  using type = I64Reader;
};
template <>
struct DefaultReaderFor<double> {
  using type = F64Reader;
};
template <>
struct DefaultReaderFor<std::string> {
  using type = StringReader;
};
template <>
struct DefaultReaderFor<InternedString> {
  using type = InternedReader;
};
template <>
struct DefaultReaderFor<JsonValue> {
  using type = JsonValueReader;
};
template <>
struct DefaultReaderFor<BufferedValue> {
  using type = BufferedValueReader;
};
template <class T>
struct DefaultReaderFor<std::optional<T>> {
  using type = OptionalReader<DefaultReader<T>>;
};
template <class T>
struct DefaultReaderFor<std::vector<T>> {
  using type = ListReader<DefaultReader<T>>;
};
template <class T>
struct DefaultReaderFor<std::unordered_set<T>> {
  using type = SetReader<DefaultReader<T>, std::unordered_set<T>>;
};
template <class T>
struct DefaultReaderFor<std::set<T>> {
  using type = SetReader<DefaultReader<T>, std::set<T>>;
};
template <class T>
struct DefaultReaderFor<T, std::enable_if_t<HasJsonSpec<T>>> {
  using type = SpecReader<T>;
};

template <class K>
struct DefaultKeyFor;
template <>
struct DefaultKeyFor<std::string> {
  using type = StringKey;
};
template <>
struct DefaultKeyFor<InternedString> {
  using type = InternedKey;
};
template <>
struct DefaultKeyFor<std::uint32_t> {
  using type = U32StringKey;
};

template <class K, class V>
struct DefaultReaderFor<std::unordered_map<K, V>> {
  using type =
      MapReader<typename DefaultKeyFor<K>::type, DefaultReader<V>, std::unordered_map<K, V>>;
};
template <class K, class V>
struct DefaultReaderFor<std::map<K, V>> {
  using type = MapReader<typename DefaultKeyFor<K>::type, DefaultReader<V>, std::map<K, V>>;
};

// ---- Entry points for any reader ----

template <class Reader>
ReadResult<typename Reader::value_type> read_buffered(const BufferedValue& value) {
  BufferedSource source(value);
  return Reader::read(source);
}
template <class Reader>
ReadResult<typename Reader::value_type> read_json(const JsonValue& value) {
  ValueSource source(value);
  return Reader::read(source);
}
// Reads one value at the reader's position; errors carry positions.
template <class Reader>
ReadResult<typename Reader::value_type> read_text(JsonReader& reader) {
  TextSource source(reader);
  return read_value<Reader>(source);
}
// Reads `text` as one document: the value, then only whitespace.
template <class Reader>
ReadResult<typename Reader::value_type> read_document(std::string_view text) {
  JsonReader reader(text);
  auto value = read_text<Reader>(reader);
  if (!value) return value;
  if (auto end = json_end_document(reader); !end) return Err(std::move(end).error());
  return value;
}

}  // namespace tide_link::json

namespace tide_link {

// The primitive readers of buffered values.
ReadResult<std::uint8_t> read_buffered_u8(const BufferedValue& value);
ReadResult<std::uint16_t> read_buffered_u16(const BufferedValue& value);
ReadResult<std::uint32_t> read_buffered_u32(const BufferedValue& value);
ReadResult<std::uint64_t> read_buffered_u64(const BufferedValue& value);
ReadResult<std::int64_t> read_buffered_i64(const BufferedValue& value);
ReadResult<double> read_buffered_f64(const BufferedValue& value);
ReadResult<bool> read_buffered_bool(const BufferedValue& value);
ReadResult<std::string> read_buffered_string(const BufferedValue& value);
ReadResult<std::uint32_t> read_buffered_u32_string(const BufferedValue& value);
ReadResult<InternedString> read_buffered_interned(const BufferedValue& value);
ReadResult<std::vector<std::int64_t>> read_buffered_id_list(const BufferedValue& value);

}  // namespace tide_link
