/*
 * Finds the game data that belongs to a player, and wraps protocol errors as client errors for the
 * other handlers.
 */
#include "tide_link/client/player_game.h"

namespace tide_link {

ClientError protocol_failure(ProtocolError::Variant error) {
  return ClientError{ClientError::Protocol{ProtocolError{std::move(error)}}};
}

Result<const Game*, ClientError> player_game(const ConnectedSession& session,
                                             const Player& player) {
  const auto found = session.games.find(player.game);
  if (found != session.games.end()) return &found->second;
  // Data held by the session wins; the built-in game only fills in when there is none.
  if (player.game == intern("Archipelago")) return &builtin_archipelago_game();
  return Err(protocol_failure(ProtocolError::MissingDataPackage{player.game}));
}

}  // namespace tide_link
