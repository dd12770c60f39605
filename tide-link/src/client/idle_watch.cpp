/*
 * Decides from a running byte count whether a quiet connection needs a ping or is lost; a changed
 * count restarts the watch.
 */
#include "tide_link/client/idle_watch.h"

namespace tide_link {

void IdleWatch::start(TimePoint now, std::uint64_t bytes_received) {
  last_heard_ = now;
  bytes_seen_ = bytes_received;
  pinged_at_.reset();
}

IdleWatch::Action IdleWatch::check(TimePoint now, std::uint64_t bytes_received) {
  if (bytes_received != bytes_seen_) {
    start(now, bytes_received);
    return Action::None;
  }
  // While a ping is outstanding, no second one is sent.
  if (pinged_at_) return now - *pinged_at_ >= kLostAfterPing ? Action::Lost : Action::None;
  if (now - last_heard_ < kKeepAlivePingAfter) return Action::None;
  pinged_at_ = now;
  return Action::Ping;
}

}  // namespace tide_link
