/*
 * Judges a handshake from the times and counters it is given, first by how long opening takes,
 * then by how long no message bytes arrive; start must come before check.
 */
#include "tide_link/client/handshake_watch.h"

namespace tide_link {

void HandshakeWatch::start(TimePoint now) {
  started_ = now;
  opened_ = false;
}

HandshakeWatch::Verdict HandshakeWatch::check(TimePoint now, bool opened,
                                              std::uint64_t message_bytes) {
  if (!opened_) {
    // An opening reported late still counts, as the limit is only tested while unopened.
    if (!opened) return now - started_ < kOpeningLimit ? Verdict::Going : Verdict::OpeningTooLong;
    opened_ = true;
    last_heard_ = now;
    bytes_seen_ = message_bytes;
    return Verdict::Going;
  }
  if (message_bytes != bytes_seen_) {
    last_heard_ = now;
    bytes_seen_ = message_bytes;
    return Verdict::Going;
  }
  return now - last_heard_ < kHandshakeSilenceLimit ? Verdict::Going : Verdict::Stalled;
}

}  // namespace tide_link
