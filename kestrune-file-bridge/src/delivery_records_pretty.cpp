/*
 * Writes session identities, effects and capabilities to a PrettyWriter in a fixed member order.
 * Each overload emits one complete object and no key of its own, so a caller that nests the result
 * writes the key first, as write_document does.
 */
#include "kestrune_file_bridge/delivery_records_pretty.h"

namespace kestrune_file_bridge {

void write_pretty(PrettyWriter& out, const kestrune_client_core::SessionIdentity& identity) {
  out.begin_object();
  out.key("game");
  out.string(identity.game);
  out.key("seed");
  out.string(identity.seed);
  out.key("team");
  out.u64(identity.team);
  out.key("slot");
  out.u64(identity.slot);
  out.key("save");
  out.string(identity.save);
  out.end_object();
}

void write_pretty(PrettyWriter& out, const kestrune_client_core::Effect& effect) {
  out.begin_object();
  out.key("id");
  out.string(effect.id);
  out.key("kind");
  // The kind goes out as its name, the same text item_mapping_to_json_value produces, not as the
  // enum's number.
  out.string(kestrune_client_core::effect_kind_name(effect.kind));
  out.key("payload");
  out.value(effect.payload);
  out.end_object();
}

void write_pretty(PrettyWriter& out, const Capabilities& capabilities) {
  out.begin_object();
  out.key("locations");
  out.boolean(capabilities.locations);
  out.key("goal");
  out.boolean(capabilities.goal);
  out.key("death_link");
  out.boolean(capabilities.death_link);
  out.key("permanent_effects");
  out.boolean(capabilities.permanent_effects);
  out.key("repeatable_effects");
  out.boolean(capabilities.repeatable_effects);
  out.end_object();
}

}  // namespace kestrune_file_bridge
