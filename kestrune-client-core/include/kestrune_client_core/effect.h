#pragma once
// One thing to apply in the game: its key, whether it may be applied more than once, and what
// the game needs to apply it. A plain value.

#include <string>
#include <string_view>

#include "tide_link/json/json_value.h"

namespace kestrune_client_core {

// Permanent: a reward the game can report as held. Repeatable: may be applied more than once.
enum class EffectKind { Permanent, Repeatable };

// "Permanent" or "Repeatable".
std::string_view effect_kind_name(EffectKind kind);

struct Effect {
  std::string id;  // the effect key, unique within a journal
  EffectKind kind = EffectKind::Permanent;
  tide_link::JsonValue payload;

  // Equal ids, kinds and payloads; payloads by JSON value equality, under which an integer never
  // equals a float (1 and 1.0 differ) and objects compare by their key sets.
  friend bool operator==(const Effect&, const Effect&) = default;
};

}  // namespace kestrune_client_core
