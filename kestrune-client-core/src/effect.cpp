/*
 * Names effect kinds; any kind other than Repeatable reads as Permanent.
 */
#include "kestrune_client_core/effect.h"

namespace kestrune_client_core {

std::string_view effect_kind_name(EffectKind kind) {
  return kind == EffectKind::Repeatable ? "Repeatable" : "Permanent";
}

}  // namespace kestrune_client_core
