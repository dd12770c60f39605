#pragma once
// The reading of a frame that every packet goes through when the frame does not decode in place:
// each packet collected whole into a buffered body, then read into its record. Its result and its
// errors (text and position) are the ones decode_server_frame gives; reading in place is only a
// faster way to the same records, and any failure there comes back here.

#include <string_view>
#include <vector>

#include "tide_link/protocol/server_message.h"

namespace tide_link {

ReadResult<std::vector<ServerMessage>> decode_server_frame_buffered(std::string_view frame);

}  // namespace tide_link
