#pragma once
// Records read by declaration: a record type names itself and lists its fields in order, each
// with its JSON key, its presence (required, optional, defaulted) and its value reader. One spec
// reads the record from JSON text, from a buffered value and from a JSON value, with the same
// rules:
//
// - an object gives the object form, an array the array form (fields in declaration order); any
//   other kind fails with "invalid type: {found}, expected struct {Name}";
// - object form: members in document order; keys compared byte for byte after unescaping; an
//   undeclared key is skipped unexamined (lenient records) or refused at once with "unknown field
//   `{}`, expected ..." (strict records); a repeated key fails at once with "duplicate field
//   `{}`", before its value is read; afterwards the first required field missing in declaration
//   order fails with "missing field `{}`", an optional field becomes none, a defaulted field
//   takes its default;
// - array form: element i is field i; elements running out give defaulted fields their default,
//   any other field fails with "invalid length {i}, expected struct {Name} with {n} elements";
//   elements left over fail with "invalid length {held}, expected {n} elements in sequence"
//   (buffered), "... expected fewer elements in array" (JSON value), "trailing characters" or
//   "trailing comma" (text);
// - a required or defaulted field given null fails in its value reader, unless that reader takes
//   null (JSON values); an optional field given null is none.
//
// Read from text, an error without position gets the byte last consumed when it leaves the value
// it arose in (after the closing step of a record or container has run): a wrong-typed scalar
// names its last byte, a wrong-typed container the byte before its opening bracket, a missing
// field the record's closing brace, a repeated key the closing quotation mark of that key.
//
// The record type must be default-constructible and movable; nothing of a failed read survives.
//
// Declaring a record (in the record's own namespace, found by argument-dependent lookup):
//
//   struct Reward {
//     std::string name;                     // required
//     std::optional<std::string> note;      // optional: absent or null gives none
//     std::uint32_t count = 0;              // defaulted to 1 when absent
//     std::uint32_t slot = 0;               // required, a number held in a string: "7"
//     std::chrono::duration<double> delay;  // required, read by a custom value reader
//   };
//
//   // A custom value reader: expected text and a read over any source.
//   struct SecondsReader {
//     using value_type = std::chrono::duration<double>;
//     static void write_expected(std::string& out) { out += "f64"; }
//     template <class Source>
//     static tide_link::ReadResult<value_type> read(Source& source) {
//       auto seconds = tide_link::json::F64Reader::read(source);
//       if (!seconds) return tide_link::Err(std::move(seconds).error());
//       return value_type(*seconds);
//     }
//   };
//
//   inline const auto& json_spec(tide_link::json::JsonSpecTag<Reward>) {
//     namespace json = tide_link::json;
//     static const auto spec = json::record<Reward>(   // json::strict_record refuses unknown keys
//         "Reward",                                    // "struct Reward"
//         json::required_field("name", &Reward::name),
//         json::optional_field("note", &Reward::note),
//         json::defaulted_field("count", &Reward::count, std::uint32_t{1}),
//         json::required_field<json::U32StringReader>("slot", &Reward::slot),
//         json::required_field<SecondsReader>("delay", &Reward::delay));
//     return spec;
//   }
//
// Reading it:
//
//   auto a = json::read_record<Reward>(buffered_value);         // BufferedValue
//   auto b = json::read_record<Reward>(json_value);             // JsonValue
//   auto c = json::read_record_document<Reward>(text);          // whole document from text
//   auto d = json::read_record<Reward>(reader);                 // one value of an open JsonReader
//   if (!c) log(c.error().to_string());  // "missing field `name` at line 1 column 2"
//
// A Reward is then also a field type of other records, and std::vector<Reward>,
// std::optional<Reward> and maps of Rewards read without further declarations. Strict and lenient
// are properties of each record: a strict document may hold lenient nested records.
//
// Specs are immutable after construction; reading is safe from any number of threads.

#include <array>
#include <bitset>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "tide_link/json/value_readers.h"

namespace tide_link::json {

enum class Presence { Required, Optional, Defaulted };
enum class UnknownKeys { Skip, Refuse };

template <class Reader, class M>
struct ReaderOr {
  using type = Reader;
};
template <class M>
struct ReaderOr<void, M> {
  using type = DefaultReader<M>;
};

template <class R, class M, class Reader>
struct RequiredField {
  static constexpr Presence kPresence = Presence::Required;
  std::string_view key;
  M R::*member;

  template <class Source>
  ReadStatus read(R& record, Source& source) const {
    auto value = read_value<Reader>(source);
    if (!value) return Err(std::move(value).error());
    record.*member = std::move(*value);
    return ok_status();
  }
  void settle(R&) const {}
};

// `Reader` reads the inner value; null or absence gives none.
template <class R, class V, class Reader>
struct OptionalField {
  static constexpr Presence kPresence = Presence::Optional;
  std::string_view key;
  std::optional<V> R::*member;

  template <class Source>
  ReadStatus read(R& record, Source& source) const {
    auto value = read_value<OptionalReader<Reader>>(source);
    if (!value) return Err(std::move(value).error());
    record.*member = std::move(*value);
    return ok_status();
  }
  void settle(R& record) const { record.*member = std::nullopt; }
};

template <class R, class M, class Reader>
struct DefaultedField {
  static constexpr Presence kPresence = Presence::Defaulted;
  std::string_view key;
  M R::*member;
  M default_value;

  template <class Source>
  ReadStatus read(R& record, Source& source) const {
    auto value = read_value<Reader>(source);
    if (!value) return Err(std::move(value).error());
    record.*member = std::move(*value);
    return ok_status();
  }
  void settle(R& record) const { record.*member = default_value; }
};

template <class Reader = void, class R, class M>
RequiredField<R, M, typename ReaderOr<Reader, M>::type> required_field(std::string_view key,
                                                                       M R::*member) {
  return {key, member};
}
template <class Reader = void, class R, class V>
OptionalField<R, V, typename ReaderOr<Reader, V>::type> optional_field(
    std::string_view key, std::optional<V> R::*member) {
  return {key, member};
}
template <class Reader = void, class R, class M>
DefaultedField<R, M, typename ReaderOr<Reader, M>::type> defaulted_field(std::string_view key,
                                                                         M R::*member,
                                                                         M default_value = M{}) {
  return {key, member, std::move(default_value)};
}

template <class R, class... Fields>
class RecordSpec {
 public:
  static constexpr std::size_t kFieldCount = sizeof...(Fields);
  static_assert(kFieldCount <= 64, "a record has at most 64 fields");

  RecordSpec(std::string expected_text, UnknownKeys unknown_keys, Fields... fields)
      : expected_(std::move(expected_text)),
        unknown_keys_(unknown_keys),
        fields_(std::move(fields)...),
        keys_{fields.key...},
        presences_{Fields::kPresence...} {}

  // "struct Name" or "struct variant Enum::Variant".
  void write_expected(std::string& out) const { out += expected_; }
  const std::string& expected() const { return expected_; }
  // "struct Name with 3 elements" / "... with 1 element".
  std::string array_form_text() const {
    std::string text = expected_ + " with " + std::to_string(kFieldCount);
    text += kFieldCount == 1 ? " element" : " elements";
    return text;
  }
  std::span<const std::string_view> keys() const { return keys_; }

  template <class Source>
  ReadResult<R> read(Source& source) const {
    auto token = source.token();
    if (!token) return Err(std::move(token).error());
    if (token->kind == JsonTokenKind::Object) return read_object(source);
    if (token->kind == JsonTokenKind::Array) return read_array(source);
    return Err(invalid_type_error(*token, expected_));
  }

 private:
  static constexpr std::size_t kNoField = static_cast<std::size_t>(-1);

  // Keys are short: comparing bytes in place beats a call to memcmp.
  static bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  // Members mostly come in declaration order, so the field after the last one found is tried
  // first.
  std::size_t find_field(std::string_view key, std::size_t likely) const {
    if (likely < kFieldCount && same_key(keys_[likely], key)) return likely;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      if (same_key(keys_[i], key)) return i;
    }
    return kNoField;
  }

  template <class Source, std::size_t... I>
  ReadStatus read_field_at(std::size_t index, R& record, Source& source,
                           std::index_sequence<I...>) const {
    ReadStatus status = ok_status();
    (void)((index == I ? (status = std::get<I>(fields_).read(record, source), true) : false) ||
           ...);
    return status;
  }
  template <class Source>
  ReadStatus read_field(std::size_t index, R& record, Source& source) const {
    return read_field_at(index, record, source, std::index_sequence_for<Fields...>{});
  }

  template <std::size_t... I>
  void settle_field_at(std::size_t index, R& record, std::index_sequence<I...>) const {
    (void)((index == I ? (std::get<I>(fields_).settle(record), true) : false) || ...);
  }
  void settle_field(std::size_t index, R& record) const {
    settle_field_at(index, record, std::index_sequence_for<Fields...>{});
  }

  template <class Source>
  ReadResult<R> read_object(Source& source) const {
    R record{};
    std::bitset<kFieldCount == 0 ? 1 : kFieldCount> seen;
    std::size_t likely = 0;
    if (auto begun = source.begin_object(); !begun) return Err(std::move(begun).error());
    for (;;) {
      auto more = source.next_member();
      if (!more) return Err(close_after_error(source, std::move(more).error(), true));
      if (!*more) break;
      auto key = source.key();
      if (!key) return Err(close_after_error(source, std::move(key).error(), true));
      const std::size_t index = find_field(*key, likely);
      if (index == kNoField) {
        if (unknown_keys_ == UnknownKeys::Refuse) {
          return Err(close_after_error(source, unknown_field_error(*key, keys_), true));
        }
        if (auto skipped = source.skip_value(); !skipped) {
          return Err(close_after_error(source, std::move(skipped).error(), true));
        }
        continue;
      }
      if (seen[index]) {
        return Err(close_after_error(source, duplicate_field_error(keys_[index]), true));
      }
      seen.set(index);
      likely = index + 1;
      auto value_source = source.value();
      if (!value_source) {
        return Err(close_after_error(source, std::move(value_source).error(), true));
      }
      if (auto status = read_field(index, record, *value_source); !status) {
        return Err(close_after_error(source, std::move(status).error(), true));
      }
    }
    if (auto ended = source.end_object(); !ended) return Err(std::move(ended).error());
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      if (seen[i]) continue;
      if (presences_[i] == Presence::Required) {
        return Err(source.locate(missing_field_error(keys_[i])));
      }
      settle_field(i, record);
    }
    return record;
  }

  template <class Source>
  ReadResult<R> read_array(Source& source) const {
    R record{};
    if (auto begun = source.begin_array(); !begun) return Err(std::move(begun).error());
    for (std::size_t i = 0; i < kFieldCount; ++i) {
      auto more = source.next_element();
      if (!more) return Err(close_after_error(source, std::move(more).error(), false));
      if (!*more) {
        for (std::size_t j = i; j < kFieldCount; ++j) {
          if (presences_[j] != Presence::Defaulted) {
            return Err(
                close_after_error(source, invalid_length_error(j, array_form_text()), false));
          }
          settle_field(j, record);
        }
        break;
      }
      auto element = source.element();
      if (auto status = read_field(i, record, element); !status) {
        return Err(close_after_error(source, std::move(status).error(), false));
      }
    }
    if (auto ended = source.end_record_array(kFieldCount); !ended) {
      return Err(source.locate(std::move(ended).error()));
    }
    return record;
  }

  std::string expected_;
  UnknownKeys unknown_keys_;
  std::tuple<Fields...> fields_;
  std::array<std::string_view, kFieldCount> keys_;
  std::array<Presence, kFieldCount> presences_;
};

// A record whose undeclared keys are skipped.
template <class R, class... Fields>
RecordSpec<R, Fields...> record(std::string_view name, Fields... fields) {
  return RecordSpec<R, Fields...>("struct " + std::string(name), UnknownKeys::Skip,
                                  std::move(fields)...);
}
// A record whose undeclared keys are refused with "unknown field `{}`, expected ...".
template <class R, class... Fields>
RecordSpec<R, Fields...> strict_record(std::string_view name, Fields... fields) {
  return RecordSpec<R, Fields...>("struct " + std::string(name), UnknownKeys::Refuse,
                                  std::move(fields)...);
}
// The named-field variant of an enumeration: "struct variant Enum::Variant"; lenient.
template <class R, class... Fields>
RecordSpec<R, Fields...> variant_record(std::string_view enum_name, std::string_view variant_name,
                                        Fields... fields) {
  return RecordSpec<R, Fields...>(
      "struct variant " + std::string(enum_name) + "::" + std::string(variant_name),
      UnknownKeys::Skip, std::move(fields)...);
}

template <class R>
ReadResult<R> read_record(const BufferedValue& value) {
  return read_buffered<SpecReader<R>>(value);
}
template <class R>
ReadResult<R> read_record(const JsonValue& value) {
  return read_json<SpecReader<R>>(value);
}
template <class R>
ReadResult<R> read_record(JsonReader& reader) {
  return read_text<SpecReader<R>>(reader);
}
template <class R>
ReadResult<R> read_record_document(std::string_view text) {
  return read_document<SpecReader<R>>(text);
}

}  // namespace tide_link::json
