#pragma once
// The fixed values of this pilot release: the game it serves, the bridge contract the game side
// speaks, the digests of the APWorld and of the game-side toolkit it was built against, and the
// bridge timings every prepared run starts with. A prepared run must carry exactly these.

#include <cstdint>
#include <string_view>

#include "kestrune_file_bridge/capabilities.h"

namespace game_adapter {

inline constexpr std::string_view kGameName = "Zolvin 2";
inline constexpr std::string_view kContractId = "zolvin2-v0.9.1-vantle-pilot1";
// SHA-256 of the APWorld, as the pinned catalog's `apworld_sha256` states it.
inline constexpr std::string_view kApworldSha256 =
    "8207087cdc371a769be73b664677ff14e5570a4623bcf01c5c7bbf949d90f511";
// Commit of the game-side toolkit that implements the contract.
inline constexpr std::string_view kToolkitRevision = "5c31e0a9d47b28f6e03a9c1b7d52e84f60a3b91d";
inline constexpr std::uint32_t kRuntimeConfigVersion = 1;

// What every snapshot of the game must report, exactly: it reports locations and the goal and
// applies Permanent effects; no death link and no Repeatable effects in this pilot.
inline constexpr kestrune_file_bridge::Capabilities kPilotCapabilities{.locations = true,
                                                                       .goal = true,
                                                                       .death_link = false,
                                                                       .permanent_effects = true,
                                                                       .repeatable_effects = false};

inline constexpr std::uint64_t kAckTimeoutMs = 2000;
inline constexpr std::uint64_t kStaleAfterMs = 1500;

}  // namespace game_adapter
