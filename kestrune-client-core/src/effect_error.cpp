/*
 * Turns an effect error into readable text, in which the detail is an effect ID or, for a failed
 * checkpoint, the error text the store gave.
 */
#include "kestrune_client_core/effect_error.h"

namespace kestrune_client_core {

std::string EffectError::text() const {
  switch (kind_) {
    case Kind::SessionMismatch:
      return "adapter session does not match host session";
    case Kind::ReusedId:
      return "effect ID " + detail_ + " reused with different content";
    case Kind::UnknownEffect:
      return "unknown effect " + detail_;
    case Kind::NotParked:
      return "effect " + detail_ + " is not parked";
    case Kind::CheckpointFailed:
      return "effect checkpoint failed: " + detail_;
  }
  return detail_;
}

}  // namespace kestrune_client_core
