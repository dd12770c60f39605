#pragma once
// The JSON forms of the delivery types, as the journal writes them compactly and the bridge
// documents carry them:
//
//   SessionIdentity  {"game":..,"seed":..,"team":N,"slot":N,"save":..}
//   Effect           {"id":..,"kind":"Permanent","payload":<any JSON value>}
//   EffectKind       "Permanent" | "Repeatable"
//   DeliveryState    "Pending" | "Completed" | {"Rejected":"reason"} | {"Uncertain":"reason"}
//   DeliveryRecord   {"effect":{..},"state":..}
//   EffectOutcome    "Applied" | "AlreadySatisfied" | {"NotReady"|"Rejected"|"Uncertain":"text"}
//
// Reading, from JSON text, a buffered value or a JSON value alike: records take their keys in
// any order or their values as an array in field order; every key is required, a repeated key
// is refused, an undeclared key is skipped (also inside documents that refuse their own). team
// and slot are integers from 0 to 4294967295. A variant without text reads from its name or
// from {"Name":null}; a variant with text only from {"Name":"text"}; an unknown name, a second
// key or any other kind of value is refused.
//
// Each type declares how it is read, so other records use them as field types directly:
//   json::required_field("identity", &SessionRecord::identity)

#include <array>
#include <string>
#include <string_view>

#include "kestrune_client_core/delivery_state.h"
#include "kestrune_client_core/effect.h"
#include "kestrune_client_core/effect_outcome.h"
#include "kestrune_client_core/session_identity.h"
#include "tide_link/json/json_writer.h"
#include "tide_link/json/record_reader.h"

namespace kestrune_client_core {

// ---- Writing, compact ----

void write_json(std::string& out, const SessionIdentity& identity);
void write_json(std::string& out, EffectKind kind);
void write_json(std::string& out, const Effect& effect);
void write_json(std::string& out, const DeliveryState& state);
void write_json(std::string& out, const DeliveryRecord& record);
void write_json(std::string& out, const EffectOutcome& outcome);

// ---- Reading ----

namespace delivery_json_detail {

// Reads an enumeration written by variant name: `Traits` lists the names in order, says which
// carry a text, and builds the value.
//   static constexpr std::array<std::string_view, N> kNames;
//   static constexpr std::string_view kExpected;        e.g. "enum DeliveryState"
//   static bool has_text(std::size_t variant);
//   static T make(std::size_t variant, std::string text);
template <class Traits>
struct NamedVariantReader {
  using value_type = decltype(Traits::make(0, std::string()));

  void write_expected(std::string& out) const { out += Traits::kExpected; }

  template <class Source>
  tide_link::ReadResult<value_type> read(Source& source) const {
    using tide_link::Err;
    using tide_link::JsonTokenKind;
    auto token = source.token();
    if (!token) return Err(std::move(token).error());
    if (token->kind == JsonTokenKind::String) {
      auto variant = find(token->text);
      if (!variant) return Err(std::move(variant).error());
      if (Traits::has_text(*variant)) {
        return Err(tide_link::ReadError{"invalid type: unit variant, expected newtype variant"});
      }
      return Traits::make(*variant, {});
    }
    if (token->kind != JsonTokenKind::Object) {
      return Err(tide_link::invalid_type_error(*token, Traits::kExpected));
    }
    if (auto begun = source.begin_object(); !begun) return Err(std::move(begun).error());
    auto result = read_single_member(source);
    if (!result)
      return Err(tide_link::json::close_after_error(source, std::move(result).error(), true));
    if (auto ended = source.end_object(); !ended) return Err(std::move(ended).error());
    return result;
  }

 private:
  static tide_link::ReadResult<std::size_t> find(std::string_view name) {
    for (std::size_t i = 0; i < Traits::kNames.size(); ++i) {
      if (Traits::kNames[i] == name) return i;
    }
    return tide_link::Err(tide_link::unknown_variant_error(name, Traits::kNames));
  }

  template <class Source>
  static tide_link::ReadResult<value_type> read_single_member(Source& source) {
    using tide_link::Err;
    auto more = source.next_member();
    if (!more) return Err(std::move(more).error());
    if (!*more) {
      return Err(tide_link::invalid_length_error(0, "map with a single key naming the variant"));
    }
    auto key = source.key();
    if (!key) return Err(std::move(key).error());
    auto variant = find(*key);
    if (!variant) return Err(std::move(variant).error());
    auto value_source = source.value();
    if (!value_source) return Err(std::move(value_source).error());
    std::string text;
    if (Traits::has_text(*variant)) {
      auto read_text = tide_link::json::read_value<tide_link::json::StringReader>(*value_source);
      if (!read_text) return Err(std::move(read_text).error());
      text = std::move(*read_text);
    } else {
      auto token = value_source->token();
      if (!token) return Err(std::move(token).error());
      if (token->kind != tide_link::JsonTokenKind::Null) {
        return Err(value_source->locate(tide_link::invalid_type_error(*token, "unit")));
      }
    }
    auto another = source.next_member();
    if (!another) return Err(std::move(another).error());
    if (*another) {
      return Err(tide_link::invalid_length_error(2, "map with a single key naming the variant"));
    }
    return Traits::make(*variant, std::move(text));
  }
};

struct EffectKindTraits {
  static constexpr std::array<std::string_view, 2> kNames = {"Permanent", "Repeatable"};
  static constexpr std::string_view kExpected = "enum EffectKind";
  static bool has_text(std::size_t) { return false; }
  static EffectKind make(std::size_t variant, std::string) {
    return variant == 0 ? EffectKind::Permanent : EffectKind::Repeatable;
  }
};

struct DeliveryStateTraits {
  static constexpr std::array<std::string_view, 4> kNames = {"Pending", "Completed", "Rejected",
                                                             "Uncertain"};
  static constexpr std::string_view kExpected = "enum DeliveryState";
  static bool has_text(std::size_t variant) { return variant >= 2; }
  static DeliveryState make(std::size_t variant, std::string text) {
    switch (variant) {
      case 0:
        return DeliveryState::pending();
      case 1:
        return DeliveryState::completed();
      case 2:
        return DeliveryState::rejected(std::move(text));
      default:
        return DeliveryState::uncertain(std::move(text));
    }
  }
};

struct EffectOutcomeTraits {
  static constexpr std::array<std::string_view, 5> kNames = {"Applied", "AlreadySatisfied",
                                                             "NotReady", "Rejected", "Uncertain"};
  static constexpr std::string_view kExpected = "enum EffectOutcome";
  static bool has_text(std::size_t variant) { return variant >= 2; }
  static EffectOutcome make(std::size_t variant, std::string text) {
    switch (variant) {
      case 0:
        return EffectOutcome::applied();
      case 1:
        return EffectOutcome::already_satisfied();
      case 2:
        return EffectOutcome::not_ready(std::move(text));
      case 3:
        return EffectOutcome::rejected(std::move(text));
      default:
        return EffectOutcome::uncertain(std::move(text));
    }
  }
};

}  // namespace delivery_json_detail

inline const auto& json_spec(tide_link::json::JsonSpecTag<EffectKind>) {
  static const delivery_json_detail::NamedVariantReader<delivery_json_detail::EffectKindTraits>
      reader;
  return reader;
}
inline const auto& json_spec(tide_link::json::JsonSpecTag<DeliveryState>) {
  static const delivery_json_detail::NamedVariantReader<delivery_json_detail::DeliveryStateTraits>
      reader;
  return reader;
}
inline const auto& json_spec(tide_link::json::JsonSpecTag<EffectOutcome>) {
  static const delivery_json_detail::NamedVariantReader<delivery_json_detail::EffectOutcomeTraits>
      reader;
  return reader;
}

inline const auto& json_spec(tide_link::json::JsonSpecTag<SessionIdentity>) {
  namespace json = tide_link::json;
  static const auto spec = json::record<SessionIdentity>(
      "SessionIdentity", json::required_field("game", &SessionIdentity::game),
      json::required_field("seed", &SessionIdentity::seed),
      json::required_field("team", &SessionIdentity::team),
      json::required_field("slot", &SessionIdentity::slot),
      json::required_field("save", &SessionIdentity::save));
  return spec;
}

inline const auto& json_spec(tide_link::json::JsonSpecTag<Effect>) {
  namespace json = tide_link::json;
  static const auto spec = json::record<Effect>("Effect", json::required_field("id", &Effect::id),
                                                json::required_field("kind", &Effect::kind),
                                                json::required_field("payload", &Effect::payload));
  return spec;
}

inline const auto& json_spec(tide_link::json::JsonSpecTag<DeliveryRecord>) {
  namespace json = tide_link::json;
  static const auto spec = json::record<DeliveryRecord>(
      "DeliveryRecord", json::required_field("effect", &DeliveryRecord::effect),
      json::required_field("state", &DeliveryRecord::state));
  return spec;
}

}  // namespace kestrune_client_core
