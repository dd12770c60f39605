#pragma once
// The game a player's ids are named in, as the session's game table holds it.

#include "tide_link/client/client_error.h"
#include "tide_link/client/connected_session.h"
#include "tide_link/data/game.h"
#include "tide_link/data/player.h"
#include "tide_link/result.h"

namespace tide_link {

// The player's game from the session's table; a game the table lacks is accepted only when it is
// "Archipelago" (the built-in game), else Protocol MissingDataPackage. The game stays valid while
// the session lives. Owner's thread.
Result<const Game*, ClientError> player_game(const ConnectedSession& session, const Player& player);

// A ClientError holding `error` as a Protocol error.
ClientError protocol_failure(ProtocolError::Variant error);

}  // namespace tide_link
