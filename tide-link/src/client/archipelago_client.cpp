/*
 * Drives one connection from a single thread of polling: nothing here runs between calls to
 * poll_events(). The handle's state holds a pending handshake, a connected session or the error
 * that ended it, and moves forward through those. The first poll starts the handshake coroutine on
 * the handle's own io_context, and later polls run that io_context until a shared slot holds the
 * result. Once connected, each poll pumps the socket, checks for idleness and turns the queued
 * entries into events. Sockets and coroutine frames depend on the io_context, so the state is
 * replaced before the io_context is.
 */
#include "tide_link/client/archipelago_client.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "tide_link/client/connect_task.h"
#include "tide_link/client/packet_dispatch.h"

namespace tide_link {

using HandshakeResult = Result<ConnectedSession, ClientError>;

// The suspended handshake: its arguments until the first poll starts it, then its result once
// it has finished. The coroutine frame itself lives on the io_context.
struct ArchipelagoClient::Handshake {
  // Moved into the coroutine by the first poll, as are the options, so it is no longer meaningful
  // once `started` is true.
  std::string url;
  InternedString slot_name;
  std::optional<InternedString> game;
  ConnectOptions options;
  bool started = false;
  HandshakeWatch watch{};
  // Shared with the coroutine; the poll reads `opened` from it to judge the time limits.
  std::shared_ptr<HandshakeProgress> progress = std::make_shared<HandshakeProgress>();
  // Empty while the handshake runs. Shared ownership lets the coroutine frame keep a valid slot
  // when this struct is destroyed before the io_context.
  std::shared_ptr<std::optional<HandshakeResult>> result =
      std::make_shared<std::optional<HandshakeResult>>();
};

namespace {

// The handshake, storing its result where the handle looks for it; the parameters live in the
// coroutine's frame.
boost::asio::awaitable<void> run_handshake(std::shared_ptr<std::optional<HandshakeResult>> result,
                                           std::string url, InternedString slot_name,
                                           std::optional<InternedString> game,
                                           ConnectOptions options, ReceivedBytesCounter received,
                                           std::shared_ptr<HandshakeProgress> progress) {
  HandshakeResult finished =
      co_await connect_task(std::move(url), slot_name, game, std::move(options),
                            std::move(received), std::move(progress));
  result->emplace(std::move(finished));
}

// Expects a verdict other than Going: whatever is not OpeningTooLong gets the "nothing received"
// text.
ClientError handshake_limit_error(HandshakeWatch::Verdict verdict) {
  const char* text =
      verdict == HandshakeWatch::Verdict::OpeningTooLong
          ? "Archipelago handshake stalled: WebSocket opening did not finish in 30 seconds"
          : "Archipelago handshake stalled: nothing received for 30 seconds";
  return ClientError{ClientError::Io{IoError{IoError::Kind::Other, text}}};
}

}  // namespace

// An empty `clock` falls back to the steady clock; a missing `game` stays none and is not
// interned.
ArchipelagoClient::ArchipelagoClient(std::string url, std::string slot_name,
                                     std::optional<std::string> game, ConnectOptions options,
                                     Clock clock)
    : io_(std::make_unique<boost::asio::io_context>()),
      state_(std::make_unique<Handshake>(Handshake{
          std::move(url), intern(slot_name),
          game ? std::optional<InternedString>(intern(*game)) : std::nullopt, std::move(options)})),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

ArchipelagoClient::ArchipelagoClient(ArchipelagoClient&&) noexcept = default;

ArchipelagoClient& ArchipelagoClient::operator=(ArchipelagoClient&& other) noexcept {
  if (this != &other) {
    // The session's socket lives on this handle's io_context: drop it before the io_context.
    state_ = ClientError{ClientError::Ended{}};
    io_ = std::move(other.io_);
    state_ = std::move(other.state_);
    received_ = std::move(other.received_);
    clock_ = std::move(other.clock_);
    idle_ = other.idle_;
  }
  return *this;
}

ArchipelagoClient::~ArchipelagoClient() {
  // The session's socket lives on the io_context: drop it while the io_context still exists.
  state_ = ClientError{ClientError::Ended{}};
}

// These three rely on the order of the state's alternatives, so reordering the variant changes
// their answers.
bool ArchipelagoClient::connecting() const { return state_.index() == 0; }
bool ArchipelagoClient::connected() const { return state_.index() == 1; }
bool ArchipelagoClient::disconnected() const { return state_.index() == 2; }

// Null unless connected. The pointer goes stale when a poll ends the connection, or when end() or
// a move assignment replaces the state.
ConnectedSession* ArchipelagoClient::session() { return std::get_if<ConnectedSession>(&state_); }
const ConnectedSession* ArchipelagoClient::session() const {
  return std::get_if<ConnectedSession>(&state_);
}
// Null while connecting or connected; after end() it is Ended, even if another error was held
// before.
const ClientError* ArchipelagoClient::error() const { return std::get_if<ClientError>(&state_); }

void ArchipelagoClient::end() {
  state_ = ClientError{ClientError::Ended{}};
  // Abandons a suspended handshake together with its socket. Lookups run on a pool of their own
  // and file work on another, so the io_context has no thread to join.
  io_ = std::make_unique<boost::asio::io_context>();
}

std::uint64_t ArchipelagoClient::bytes_received() const { return received_ ? received_->count : 0; }

std::vector<ClientEvent> ArchipelagoClient::poll_events() {
  if (auto* handshake_slot = std::get_if<std::unique_ptr<Handshake>>(&state_)) {
    Handshake& handshake = **handshake_slot;
    if (!handshake.started) {
      handshake.started = true;
      // The limits count from the first poll, not from construction: a handle left unpolled for a
      // minute has used none of its 30 seconds.
      handshake.watch.start(clock_());
      boost::asio::co_spawn(
          *io_,
          run_handshake(handshake.result, std::move(handshake.url), handshake.slot_name,
                        handshake.game, std::move(handshake.options), received_,
                        handshake.progress),
          boost::asio::detached);
    }
    // An io_context that ran out of work stays stopped, and poll() would then run nothing until
    // restart().
    if (io_->stopped()) io_->restart();
    io_->poll();
    auto result = handshake.result;
    // The result is looked at before the limits, so a handshake that finishes in this very poll
    // succeeds even if it is late.
    if (!result->has_value()) {
      const HandshakeWatch::Verdict verdict =
          handshake.watch.check(clock_(), handshake.progress->opened, received_->message_bytes);
      if (verdict == HandshakeWatch::Verdict::Going) return {};
      // This frees the Handshake, so `handshake` must not be used from here on; replacing the
      // io_context next destroys the suspended coroutine.
      state_ = handshake_limit_error(verdict);
      io_ = std::make_unique<boost::asio::io_context>();
      // The event carries only the Elsewhere marker; the real error is in the state, where error()
      // finds it.
      return {ClientEvent{ClientEvent::Error{ClientError{ClientError::Elsewhere{}}}}};
    }
    HandshakeResult finished = std::move(**result);
    if (!finished) {
      state_ = std::move(finished).error();
      return {ClientEvent{ClientEvent::Error{ClientError{ClientError::Elsewhere{}}}}};
    }
    state_ = std::move(*finished);
    // Bytes received during the handshake form the baseline, so only later traffic counts as
    // activity.
    idle_.start(clock_(), session()->socket.link().bytes_received());
    std::vector<ClientEvent> events{ClientEvent{ClientEvent::Connected{}}};
    // Entries already queued are delivered in the same call, after Connected: two resulting events
    // make the poll return three.
    for (ClientEvent& event : poll_connected()) events.push_back(std::move(event));
    return events;
  }
  if (connected()) return poll_connected();
  return {};
}

std::vector<ClientEvent> ArchipelagoClient::poll_connected() {
  ConnectedSession& connected_session = std::get<ConnectedSession>(state_);
  connected_session.socket.pump_incoming();
  // Must come before the queue is taken, so that a timeout found here is reported by this poll.
  watch_idle(connected_session);
  std::deque<SocketEntry> entries = std::move(connected_session.socket.incoming());
  // A moved-from deque has an unspecified content, so it is emptied explicitly.
  connected_session.socket.incoming().clear();
  std::vector<ClientEvent> events = dispatch_queued_messages(connected_session, std::move(entries));
  if (!events.empty()) {
    auto* last = std::get_if<ClientEvent::Error>(&events.back().value);
    // Only the last event can end the connection; an error that does not end it stays in the list
    // and the session lives on.
    if (last && ends_connection(last->error)) {
      // Swaps the real error into the state and leaves the marker in the event. The assignment
      // destroys the session, so `connected_session` dangles afterwards.
      state_ = std::exchange(last->error, ClientError{ClientError::Elsewhere{}});
    }
  }
  return events;
}

void ArchipelagoClient::watch_idle(ConnectedSession& connected_session) {
  WebSocketLink& link = connected_session.socket.link();
  switch (idle_.check(clock_(), link.bytes_received())) {
    case IdleWatch::Action::None:
      return;
    case IdleWatch::Action::Ping:
      // A link that has ended already holds its error; the poll sees it.
      (void)link.send_ping();
      return;
    case IdleWatch::Action::Lost:
      // Its error becomes the last entry, and with it the poll's last event.
      link.end_as_timed_out();
      // A second pump moves the timeout error into the queue, which the caller empties next.
      connected_session.socket.pump_incoming();
      return;
  }
}

// Only builds the handle; no connection is attempted before the first poll_events().
ArchipelagoClient connect_client(std::string url, std::string slot_name,
                                 std::optional<std::string> game, ConnectOptions options,
                                 ArchipelagoClient::Clock clock) {
  return ArchipelagoClient(std::move(url), std::move(slot_name), std::move(game),
                           std::move(options), std::move(clock));
}

}  // namespace tide_link
