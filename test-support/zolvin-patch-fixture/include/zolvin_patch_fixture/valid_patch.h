#pragma once
// A patch that passes every patch rule, built from the pinned catalog, for tests to mutate one
// rule at a time; the archive around it, as bytes or on disk; and the slot data a server sends
// for it. Any thread may call these.

#include <filesystem>
#include <string>

#include "tide_link/json/json_value.h"

namespace game_adapter_test {

// Every key of the catalog's `patch_fields`; the vanilla caves, onions and sublevels; every
// physical location holding a supported reward (each once, the five weapons at their fixed
// places); no starter items; a classification for every placement. Seed "ZV2-7741-HOLLOW",
// slot 3, slot name "Brindle".
tide_link::JsonValue valid_patch();

// The patch written as compact JSON.
std::string patch_text(const tide_link::JsonValue& patch);

// An archive whose deflated member "patch.apzol2" holds `member_content`.
std::string patch_archive_bytes(const std::string& member_content);

// Writes the archive around `patch` (compact JSON in a deflated "patch.apzol2") to `path`;
// returns false when the file cannot be written.
bool write_patch_archive(const std::filesystem::path& path, const tide_link::JsonValue& patch);

// The slot data a server sends for `patch`: its debt, cave_keys, progressive_globes, caves,
// onion_locations, sublevels and buried_treasure_locations, and weapons_in_pool 0.
tide_link::JsonValue slot_data_for(const tide_link::JsonValue& patch);

}  // namespace game_adapter_test
