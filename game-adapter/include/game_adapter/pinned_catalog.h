#pragma once
// The pinned catalog: a read-only JSON description of the served game's vanilla world (items,
// locations, caves, options, the keys every patch and every slot data must carry, the treasures
// that can be buried), built into the program. Every operation that needs it parses the text
// afresh; these are rare events (preparation, start-up, pairing), so no parsed copy is kept.
//
// The built-in content satisfies the catalog's invariants; a catalog that breaks its structure
// is a fault of the build, not of the user's input, and stops the program with
// "generated pinned catalog" on standard error.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tide_link/json/json_value.h"

namespace game_adapter {

// The physical placements are the catalog's first locations: those a patch's `items` covers.
inline constexpr std::size_t kPhysicalLocationCount = 201;

// The embedded catalog text, exactly as it stands in the source tree. Any thread.
std::string_view pinned_catalog_text();

// The built-in catalog, parsed. Never fails for the built-in content. Any thread.
tide_link::JsonValue load_pinned_catalog();

// Parses `text` as one JSON object; anything else stops the program with
// "generated pinned catalog". load_pinned_catalog is this over pinned_catalog_text().
tide_link::JsonValue parse_catalog_or_stop(std::string_view text);

// Stops the program: a catalog that breaks its structure is an internal fault. `what` says
// which part, for whoever reads the message; it follows "generated pinned catalog: ".
[[noreturn]] void stop_on_catalog_fault(std::string_view what);

// The member `key` of the catalog, which must be an array of strings (`patch_fields`,
// `slot_fields`), in catalog order; otherwise the program stops.
std::vector<std::string> catalog_string_array(const tide_link::JsonValue& catalog,
                                              std::string_view key);

// The names of the first kPhysicalLocationCount entries of `locations`, in catalog order;
// stops the program when `locations` is shorter or one of them has no string `name`.
std::vector<std::string> physical_location_names(const tide_link::JsonValue& catalog);

}  // namespace game_adapter
