#pragma once
// The vanilla layout of the served world that this pilot accepts, in the terms of a patch: the
// caves with their sublevel counts, which onion stands in which overworld area, and the five
// weapons of the Titan Skarrow, which stay at their own places (the option that would put them
// into the item pool is not supported). They agree with the pinned catalog: the cave codes are
// its `caves`, each count is the deepest sublevel of the cave's locations, and each fixed
// placement is a location with line -1 named by the cave code and the weapon.

#include <array>
#include <cstdint>
#include <string_view>

#include "tide_link/json/json_value.h"

namespace game_adapter {

struct VanillaCave {
  std::string_view code;
  std::int64_t sublevel_count;
};

inline constexpr std::array<VanillaCave, 14> kVanillaCaves = {{
    {"TB", 2},
    {"MC", 5},
    {"GWG", 3},
    {"HoE", 5},
    {"RT", 7},
    {"BrDp", 4},
    {"SkH", 7},
    {"CoL", 5},
    {"FV", 7},
    {"SP", 9},
    {"WoW", 8},
    {"GQ", 10},
    {"DH", 14},
    {"DSP", 15},
}};

struct VanillaOnion {
  std::string_view area_code;
  std::string_view colour;
};

inline constexpr std::array<VanillaOnion, 3> kVanillaOnions = {{
    {"HV", "red"},
    {"MW", "blue"},
    {"GS", "yellow"},
}};

struct FixedPlacement {
  std::string_view location;
  std::string_view item;
};

inline constexpr std::array<FixedPlacement, 5> kFixedPlacements = {{
    {"DSP Arc Lance", "Arc Lance"},
    {"DSP Cinder Mortar", "Cinder Mortar"},
    {"DSP Jester's Charge", "Jester's Charge"},
    {"DSP Siphon Bellows", "Siphon Bellows"},
    {"DSP Rimefang Glaive", "Rimefang Glaive"},
}};

// kVanillaOnions as the JSON object a patch's `onion_locations` must equal.
tide_link::JsonValue vanilla_onion_table();

// The `sublevels` entry of a vanilla cave: the integers 0 to sublevel_count - 1, ascending.
tide_link::JsonValue vanilla_sublevel_array(const VanillaCave& cave);

}  // namespace game_adapter
