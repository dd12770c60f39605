/*
 * Writes one game's tables and checksum under the three keys that the GameData spec requires for
 * reading, so a key changed here has to change there too.
 */
#include "tide_link/json/json_writer.h"
#include "tide_link/protocol/data_package.h"

namespace tide_link {

void write_game_data(const GameData& game, std::string& out) {
  JsonObjectWriter object(out);
  json_field_interned_i64_map(object, "item_name_to_id", game.item_name_to_id);
  json_field_interned_i64_map(object, "location_name_to_id", game.location_name_to_id);
  json_field_string(object, "checksum", game.checksum);
  object.finish();
}

}  // namespace tide_link
