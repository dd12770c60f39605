#pragma once
// The rules a patch must pass for this pilot: the vanilla world layout, supported permanent
// rewards only, one of the three goals and no starting inventory. The pinned catalog is the
// reference; it is parsed afresh on every call.

#include "tide_link/json/json_value.h"
#include "tide_link/result.h"

namespace game_adapter {

// Applies the rules in their fixed order and returns the text of the first that fails,
// unchanged; a patch that is not a JSON object fails at its first required key. No side
// effects; any thread.
tide_link::Status<> validate_patch(const tide_link::JsonValue& patch);

}  // namespace game_adapter
