#pragma once
// The delivery records as they appear inside the bridge documents: SessionIdentity with the keys
// game, seed, team, slot, save; Effect with id, kind, payload; Capabilities with its five flags.
// Written pretty-printed in that key order.

#include "kestrune_client_core/effect.h"
#include "kestrune_client_core/session_identity.h"
#include "kestrune_file_bridge/capabilities.h"
#include "kestrune_file_bridge/pretty_writer.h"

namespace kestrune_file_bridge {

void write_pretty(PrettyWriter& out, const kestrune_client_core::SessionIdentity& identity);
void write_pretty(PrettyWriter& out, const kestrune_client_core::Effect& effect);
void write_pretty(PrettyWriter& out, const Capabilities& capabilities);

}  // namespace kestrune_file_bridge
