/*
 * Writes the delivery types as JSON by appending to a string the caller owns. The overloads nest:
 * a record writes its effect and state, and an effect its kind, all into that same string. States
 * and outcomes share one helper for variants with and without text.
 */
#include "kestrune_client_core/delivery_json.h"

namespace kestrune_client_core {

using tide_link::JsonObjectWriter;

namespace {

// A variant without text as its name; one with text as {"Name":"text"}.
void write_named_variant(std::string& out, std::string_view name, bool has_text,
                         const std::string& text) {
  if (!has_text) {
    tide_link::json_write_string(out, name);
    return;
  }
  JsonObjectWriter object(out);
  tide_link::json_field_string(object, name, text);
  object.finish();
}

}  // namespace

void write_json(std::string& out, const SessionIdentity& identity) {
  JsonObjectWriter object(out);
  tide_link::json_field_string(object, "game", identity.game);
  tide_link::json_field_string(object, "seed", identity.seed);
  tide_link::json_field_u32(object, "team", identity.team);
  tide_link::json_field_u32(object, "slot", identity.slot);
  tide_link::json_field_string(object, "save", identity.save);
  object.finish();
}

void write_json(std::string& out, EffectKind kind) {
  tide_link::json_write_string(out, effect_kind_name(kind));
}

void write_json(std::string& out, const Effect& effect) {
  JsonObjectWriter object(out);
  tide_link::json_field_string(object, "id", effect.id);
  // The nested call appends the value straight to `out`, so it must directly follow its key.
  object.write_key("kind");
  write_json(out, effect.kind);
  tide_link::json_field_value(object, "payload", effect.payload);
  object.finish();
}

void write_json(std::string& out, const DeliveryState& state) {
  // Being parked decides whether a reason is written; the reason passed for other states is
  // ignored.
  write_named_variant(out, state_kind_name(state.kind()), state.is_parked(), state.reason());
}

void write_json(std::string& out, const DeliveryRecord& record) {
  JsonObjectWriter object(out);
  object.write_key("effect");
  write_json(out, record.effect);
  object.write_key("state");
  write_json(out, record.state);
  object.finish();
}

void write_json(std::string& out, const EffectOutcome& outcome) {
  // The kind decides, not whether the text is empty: NotReady with the text busy gives
  // {"NotReady":"busy"}, while Applied gives the plain string "Applied".
  const bool has_text = outcome.kind() != EffectOutcome::Kind::Applied &&
                        outcome.kind() != EffectOutcome::Kind::AlreadySatisfied;
  write_named_variant(out, outcome_kind_name(outcome.kind()), has_text, outcome.text());
}

}  // namespace kestrune_client_core
