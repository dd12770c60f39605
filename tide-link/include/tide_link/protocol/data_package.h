#pragma once
// Reading and writing the data package: the DataPackage packet body, and one game's tables as
// the per-user cache file holds them (compact JSON, no line end).

#include <string>
#include <string_view>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/read_error.h"
#include "tide_link/protocol/game_data.h"

namespace tide_link {

// Reads the body of a DataPackage packet. Names are interned; within one map a repeated name
// keeps its later id. Errors carry no position.
ReadResult<DataPackage> read_data_package(BufferedValue body);

// Reads one GameData straight from the complete contents of a cache file. Only space, tab, line
// feed and carriage return may surround the value. Every error carries its position.
ReadResult<GameData> read_cached_game_data(std::string_view bytes);

// Appends the cache-file text of `game`: {"item_name_to_id":{...},"location_name_to_id":{...},
// "checksum":"..."}, map entries in the maps' own order. Cannot fail.
void write_game_data(const GameData& game, std::string& out);

}  // namespace tide_link
