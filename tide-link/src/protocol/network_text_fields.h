/*
 * Reads a text part by using its "type" member to pick one NetworkText alternative, then filling
 * that alternative through its own record spec. The NetworkText spec at the end maps each tag to a
 * read_variant_record instance, which needs the json_spec overload for the same Part type. The
 * fallback produces a NetworkText::Text. Each spec is a function-local static, built on first use
 * and shared by later calls.
 */
#pragma once
// How a text part of a print message is read, for every record that holds a list of them.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tide_link/json/found_text.h"
#include "tide_link/json/integer_text.h"
#include "tide_link/json/tagged_enum.h"
#include "tide_link/protocol/network_text.h"

namespace tide_link {

// A signed 64-bit id held in a string ("-5", "+7"), as item and location parts carry them.
struct I64StringReader {
  using value_type = std::int64_t;
  // Names the JSON form looked for, not the number inside it, so the type error for an unquoted 5
  // asks for a string.
  static void write_expected(std::string& out) { out += "a string"; }
  template <class Source>
  static ReadResult<std::int64_t> read(Source& source) {
    auto token = source.token();
    if (!token) return Err(std::move(token).error());
    // Only a string token gets this far: "-5" becomes -5, and a failure of parse_i64_text is
    // returned unchanged.
    if (token->kind == JsonTokenKind::String) return parse_i64_text(token->text);
    return Err(json::invalid_type<I64StringReader>(*token));
  }
};

// A colour by name, or an object whose single key is the name and whose value is null or an
// empty object. The index is not accepted.
struct TextColorReader {
  using value_type = TextColor;
  static void write_expected(std::string& out) { spec().write_expected(out); }
  template <class Source>
  static ReadResult<TextColor> read(Source& source) {
    return spec().read(source);
  }

 private:
  // Both public methods go through this one table, so the expected text in errors and the names
  // accepted cannot drift apart.
  static const json::UnitEnumSpec<TextColor>& spec() {
    static const json::UnitEnumSpec<TextColor> colors = [] {
      std::vector<json::UnitEnumSpec<TextColor>::Variant> variants;
      for (std::string_view name : text_color_names()) {
        // The lookup result is dereferenced unchecked, so each name in text_color_names() must
        // also be known to text_color_from_name().
        variants.push_back({name, *text_color_from_name(name)});
      }
      return json::UnitEnumSpec<TextColor>(
          "TextColor", std::move(variants),
          json::UnitEnumSpec<TextColor>::UnitValue::NullOrEmptyObject);
    }();
    return colors;
  }
};

// The id arrives as a string, hence U32StringReader instead of the field's default reader.
inline const auto& json_spec(json::JsonSpecTag<NetworkText::PlayerId>) {
  using Part = NetworkText::PlayerId;
  static const auto spec = json::variant_record<Part>(
      "NetworkText", "PlayerId", json::required_field<json::U32StringReader>("text", &Part::text));
  return spec;
}
inline const auto& json_spec(json::JsonSpecTag<NetworkText::PlayerName>) {
  using Part = NetworkText::PlayerName;
  static const auto spec = json::variant_record<Part>("NetworkText", "PlayerName",
                                                      json::required_field("text", &Part::text));
  return spec;
}
// Only "text" holds its number in a string; "player" and "flags" are read without a string reader.
// A "text" of "+7" is stored as 7.
inline const auto& json_spec(json::JsonSpecTag<NetworkText::ItemId>) {
  using Part = NetworkText::ItemId;
  static const auto spec = json::variant_record<Part>(
      "NetworkText", "ItemId", json::required_field<I64StringReader>("text", &Part::text),
      json::required_field("player", &Part::player), json::required_field("flags", &Part::flags));
  return spec;
}
inline const auto& json_spec(json::JsonSpecTag<NetworkText::LocationId>) {
  using Part = NetworkText::LocationId;
  static const auto spec = json::variant_record<Part>(
      "NetworkText", "LocationId", json::required_field<I64StringReader>("text", &Part::text),
      json::required_field("player", &Part::player));
  return spec;
}
inline const auto& json_spec(json::JsonSpecTag<NetworkText::EntranceName>) {
  using Part = NetworkText::EntranceName;
  static const auto spec = json::variant_record<Part>("NetworkText", "EntranceName",
                                                      json::required_field("text", &Part::text));
  return spec;
}
// The colour has to match a name in the table of TextColorReader; an unknown name fails the part
// instead of giving it a default colour.
inline const auto& json_spec(json::JsonSpecTag<NetworkText::Color>) {
  using Part = NetworkText::Color;
  static const auto spec =
      json::variant_record<Part>("NetworkText", "Color", json::required_field("text", &Part::text),
                                 json::required_field<TextColorReader>("color", &Part::color));
  return spec;
}
// No entry in the tag table below leads here; read_plain_text_part is the way in.
inline const auto& json_spec(json::JsonSpecTag<NetworkText::Text>) {
  using Part = NetworkText::Text;
  static const auto spec =
      json::variant_record<Part>("NetworkText", "Text", json::required_field("text", &Part::text));
  return spec;
}

// The fallback takes objects only, although the tagged reading also takes arrays.
inline ReadResult<NetworkText> read_plain_text_part(const BufferedValue& value) {
  // Without this check an array would go on to read_variant_record. The error names the kind of
  // value found.
  if (value.if_object() == nullptr) {
    return Err(invalid_type_error(token_of(value), "struct variant NetworkText::Text"));
  }
  return json::read_variant_record<NetworkText, NetworkText::Text>(value);
}

inline const auto& json_spec(json::JsonSpecTag<NetworkText>) {
  using json::read_variant_record;
  // With accept_index set, an entry can be chosen by its position as well as by its name, so
  // reordering the list changes what an index means. A new alternative needs both an entry here
  // and a json_spec overload above.
  static const json::TaggedEnumSpec<NetworkText> spec(
      "NetworkText", "type",
      {
          {"player_id", &read_variant_record<NetworkText, NetworkText::PlayerId>},
          {"player_name", &read_variant_record<NetworkText, NetworkText::PlayerName>},
          {"item_id", &read_variant_record<NetworkText, NetworkText::ItemId>},
          {"location_id", &read_variant_record<NetworkText, NetworkText::LocationId>},
          {"entrance_name", &read_variant_record<NetworkText, NetworkText::EntranceName>},
          {"color", &read_variant_record<NetworkText, NetworkText::Color>},
      },
      {.accept_index = true, .fallback = &read_plain_text_part});
  return spec;
}

}  // namespace tide_link
