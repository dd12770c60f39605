#pragma once
// What the game says it can do. The client expects an exact set, and every snapshot of the game
// must report exactly that set.

#include "kestrune_client_core/effect.h"

namespace kestrune_file_bridge {

struct Capabilities {
  bool locations = true;           // the game reports checked locations
  bool goal = true;                // the game reports goal completion
  bool death_link = false;         // never enabled by this client
  bool permanent_effects = true;   // the game applies Permanent effects
  bool repeatable_effects = true;  // the game applies Repeatable effects

  // Whether the game applies effects of `kind`.
  bool applies(kestrune_client_core::EffectKind kind) const {
    return kind == kestrune_client_core::EffectKind::Permanent ? permanent_effects
                                                               : repeatable_effects;
  }

  friend bool operator==(const Capabilities&, const Capabilities&) = default;
};

}  // namespace kestrune_file_bridge
