/*
 * Reads one NetworkPlayer or a list of them from a buffered value, both by the field list in
 * network_player_fields.h.
 */
#include "tide_link/protocol/network_player.h"

#include "network_player_fields.h"

namespace tide_link {

ReadResult<NetworkPlayer> read_network_player(const BufferedValue& value) {
  return json::read_record<NetworkPlayer>(value);
}

ReadResult<std::vector<NetworkPlayer>> read_player_list(const BufferedValue& value) {
  return json::read_buffered<json::DefaultReader<std::vector<NetworkPlayer>>>(value);
}

}  // namespace tide_link
