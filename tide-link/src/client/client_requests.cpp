/*
 * Sends requests on a connected session and keeps its local tables in step, changing them only
 * after the send has succeeded.
 */
#include "tide_link/client/client_requests.h"

#include "tide_link/data/game_lookup.h"
#include "tide_link/util/saturating.h"

namespace tide_link {

Status<ClientError> mark_locations_checked(ConnectedSession& session,
                                           const std::vector<std::int64_t>& ids) {
  // Nothing to report: an empty LocationChecks would only cost the server a packet.
  if (ids.empty()) return ok_status();
  // All ids are checked before anything is sent, so one unknown id rejects the whole call and
  // leaves the session unchanged.
  for (const std::int64_t id : ids) {
    if (!location_name(*session.own_game, id)) {
      return Err(ClientError{ClientError::Usage{
          UsageError{UsageError::UnknownLocation{session.own_game->name(), id}}}});
    }
  }
  auto sent = session.socket.send_message(ClientMessage{ClientMessage::LocationChecks{ids}});
  if (!sent) return sent;
  for (const std::int64_t id : ids) {
    const auto [entry, added] = session.locations.try_emplace(id, true);
    // Points are credited only when a known location turns from unchecked to checked. With 2
    // points per check, ids {5, 5} and 5 unchecked, hint_points rises by 2 once.
    if (added || entry->second) continue;
    entry->second = true;
    session.hint_points = saturating_add(session.hint_points, session.location_check_points);
  }
  return ok_status();
}

ReplyReceiver<ReadReply> request_barrier(ConnectedSession& session) {
  auto [sender, receiver] = make_reply_slot<ReadReply>();
  auto sent = session.socket.send_message(ClientMessage{ClientMessage::Get{}});
  if (!sent) {
    // A failed send completes the receiver at once, so its holder does not wait for a reply; the
    // sender is queued only for a request that was sent.
    sender.complete(ReadReply(Err(std::move(sent).error())));
  } else {
    session.pending_reads.push_back(std::move(sender));
  }
  return std::move(receiver);
}

}  // namespace tide_link
