#pragma once
// Enumerations read from JSON.
//
// Internally tagged (a "cmd" or "type" member names the variant): in the object form the tag is
// looked for among the members and the other members, in order and with duplicates kept, form the
// body that the chosen variant reads; in the array form the first element is the tag and the
// other elements form the body as an array. Errors:
//   - neither object nor array: "invalid type: {found}, expected internally tagged enum {Name}";
//   - no tag member, or an empty array: "missing field `{tag}`"; a second tag member: "duplicate
//     field `{tag}`";
//   - a tag string naming no variant: "unknown variant `{}`, expected {names}" (every name, in
//     the enumeration's order); a tag of another kind: "invalid type: {found}, expected variant
//     identifier"; where integer indexes are accepted, an index out of range: "invalid value:
//     integer `{}`, expected variant index 0 <= i < {count}".
// With a fallback variant, any failure of the tagged reading makes the whole value read as the
// fallback; when that fails too: "data did not match any variant of untagged enum {Name}".
//
// Unit enumerations (a name alone, such as an effect kind): a string naming the variant, or an
// object whose only key names it and whose value is null. Errors: an unknown name gives the
// unmatched-variant error; another kind "invalid type: {found}, expected string or map"; an object
// of other than one member "invalid value: map, expected map with a single key"; a non-null value
// "invalid type: {found}, expected unit".
//
// Declaring one (T is typically a std::variant of records):
//
//   using Segment = std::variant<PlayerSegment, ColorSegment, TextSegment>;
//   inline const auto& json_spec(tide_link::json::JsonSpecTag<Segment>) {   // in Segment's
//   namespace
//     namespace json = tide_link::json;
//     static const json::TaggedEnumSpec<Segment> spec(
//         "NetworkText", "type",
//         {{"player_id", &json::read_variant_record<Segment, PlayerSegment>},
//          {"color", &json::read_variant_record<Segment, ColorSegment>}},
//         json::TaggedEnumSpec<Segment>::Options{.accept_index = true,
//                                             .fallback = &json::read_variant_record<Segment,
//                                                                                    TextSegment>});
//     return spec;
//   }
//
// Specs are immutable after construction; reading is safe from any number of threads.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "tide_link/json/record_reader.h"

namespace tide_link::json {

// The tag and body of an internally tagged value.
struct TaggedParts {
  BufferedValue tag;
  BufferedValue body;
};

// Splits `value`; `expected` is the enumeration's text ("internally tagged enum Name").
ReadResult<TaggedParts> split_tagged(const BufferedValue& value, std::string_view tag_key,
                                     std::string_view expected);
ReadResult<TaggedParts> split_tagged(BufferedValue&& value, std::string_view tag_key,
                                     std::string_view expected);

// Matches a tag with the variant names: their index, or the errors above. With `accept_index`,
// an unsigned integer below `index_count` is taken as the index.
ReadResult<std::size_t> match_variant(const JsonToken& tag, std::span<const std::string_view> names,
                                      bool accept_index = false, std::size_t index_count = 0);

// Reads `Record` from the body and wraps it as T.
template <class T, class Record>
ReadResult<T> read_variant_record(const BufferedValue& body) {
  auto record = read_record<Record>(body);
  if (!record) return Err(std::move(record).error());
  return T{std::move(*record)};  // braces: clang 14 has no parenthesised aggregate init
}

template <class T>
class TaggedEnumSpec {
 public:
  using VariantReader = ReadResult<T> (*)(const BufferedValue& body);
  struct Variant {
    std::string_view name;
    VariantReader read;
  };
  struct Options {
    // Take an unsigned integer tag as the variant's index.
    bool accept_index = false;
    // Read the whole value as this when the tagged reading fails.
    VariantReader fallback = nullptr;
  };

  TaggedEnumSpec(std::string_view enum_name, std::string_view tag_key,
                 std::vector<Variant> variants, Options options = {})
      : enum_name_(enum_name),
        expected_("internally tagged enum " + std::string(enum_name)),
        tag_key_(tag_key),
        variants_(std::move(variants)),
        options_(options) {
    for (const auto& variant : variants_) names_.push_back(variant.name);
  }

  void write_expected(std::string& out) const { out += expected_; }
  std::span<const std::string_view> names() const { return names_; }

  ReadResult<T> read_buffered(const BufferedValue& value) const {
    auto tagged = read_tagged(value);
    if (tagged || options_.fallback == nullptr) return tagged;
    auto fallback = options_.fallback(value);
    if (fallback) return fallback;
    return Err(untagged_fallback_error(enum_name_));
  }

  template <class Source>
  ReadResult<T> read(Source& source) const {
    if constexpr (std::is_same_v<Source, BufferedSource>) {
      return read_buffered(source.buffered());
    } else {
      auto held = source.read_buffered_value();
      if (!held) return Err(std::move(held).error());
      return read_buffered(*held);
    }
  }

 private:
  ReadResult<T> read_tagged(const BufferedValue& value) const {
    auto parts = split_tagged(value, tag_key_, expected_);
    if (!parts) return Err(std::move(parts).error());
    auto index =
        match_variant(token_of(parts->tag), names_, options_.accept_index, variants_.size());
    if (!index) return Err(std::move(index).error());
    return variants_[*index].read(parts->body);
  }

  std::string_view enum_name_;
  std::string expected_;
  std::string_view tag_key_;
  std::vector<Variant> variants_;
  std::vector<std::string_view> names_;
  Options options_;
};

template <class E>
class UnitEnumSpec {
 public:
  struct Variant {
    std::string_view name;
    E value;
  };

  // What the value of the single-key form may be besides null (text colours also send {}).
  enum class UnitValue { Null, NullOrEmptyObject };

  UnitEnumSpec(std::string_view enum_name, std::vector<Variant> variants,
               UnitValue unit_value = UnitValue::Null)
      : expected_("enum " + std::string(enum_name)),
        variants_(std::move(variants)),
        unit_value_(unit_value) {
    for (const auto& variant : variants_) names_.push_back(variant.name);
  }

  void write_expected(std::string& out) const { out += expected_; }
  std::span<const std::string_view> names() const { return names_; }

  template <class Source>
  ReadResult<E> read(Source& source) const {
    auto token = source.token();
    if (!token) return Err(std::move(token).error());
    if (token->kind == JsonTokenKind::String) return by_name(token->text);
    if (token->kind != JsonTokenKind::Object) {
      return Err(invalid_type_error(*token, "string or map"));
    }
    auto held = source.read_buffered_value();
    if (!held) return Err(std::move(held).error());
    const BufferedObject& members = *held->if_object();
    if (members.size() != 1) {
      return Err(
          invalid_value_error(JsonToken::of_kind(JsonTokenKind::Object), "map with a single key"));
    }
    auto value = by_name(members.front().key);
    if (!value) return value;
    const BufferedValue& unit = members.front().value;
    const bool empty_object = unit_value_ == UnitValue::NullOrEmptyObject &&
                              unit.if_object() != nullptr && unit.if_object()->empty();
    if (!unit.is_null() && !empty_object) return Err(invalid_type_error(token_of(unit), "unit"));
    return value;
  }

 private:
  ReadResult<E> by_name(std::string_view name) const {
    auto index = match_variant(JsonToken::of_string(name), names_);
    if (!index) return Err(std::move(index).error());
    return variants_[*index].value;
  }

  std::string expected_;
  std::vector<Variant> variants_;
  std::vector<std::string_view> names_;
  UnitValue unit_value_;
};

}  // namespace tide_link::json
