/*
 * Adapts the tide_link client to the connection, fence and connector interfaces that the session
 * runner works with. The connector builds a client from the runner's configuration; the connection
 * then turns client events into session events, copies history and checked locations out of the
 * client's session, and sends messages through that session's socket. The methods that need a
 * session ask the client for it on each call and keep no pointer to it. Each has an answer for
 * when there is none: an error for sends, an empty or default value for reads, and a closed fence
 * for the barrier.
 */
#include "kestrune_client_core/archipelago_session.h"

#include <utility>
#include <variant>

#include "tide_link/client/client_requests.h"

namespace kestrune_client_core {

using tide_link::ArchipelagoClient;
using tide_link::ClientEvent;
using tide_link::ClientMessage;
using tide_link::Err;

namespace {

const std::string kNotConnected = "not connected";

// The kind, index and error text are taken out first, because the move near the end leaves `event`
// with unspecified contents. An event of any other type keeps the default kind and is still passed
// on whole.
SessionEvent wrap(ClientEvent event) {
  SessionEvent wrapped;
  if (std::holds_alternative<ClientEvent::Connected>(event.value)) {
    wrapped.kind = SessionEvent::Kind::Connected;
  } else if (const auto* items = std::get_if<ClientEvent::ReceivedItems>(&event.value)) {
    wrapped.kind = SessionEvent::Kind::ReceivedItems;
    wrapped.received_index = items->index;
  } else if (const auto* error = std::get_if<ClientEvent::Error>(&event.value)) {
    wrapped.kind = SessionEvent::Kind::Error;
    wrapped.error_text = tide_link::to_string(error->error);
  }
  // Copies of the session event share this one immutable client event.
  wrapped.event = std::make_shared<const ClientEvent>(std::move(event));
  return wrapped;
}

// The barrier's reply slot, read the way the runner's fence reads.
class ReplyFence final : public HistoryFence {
 public:
  explicit ReplyFence(tide_link::ReplyReceiver<tide_link::ReadReply> receiver)
      : receiver_(std::move(receiver)) {}

  // Takes before asking for the slot's state: only when there is nothing to take does it matter
  // whether a reply can still come (Empty) or not (Closed).
  Poll poll() override {
    std::optional<tide_link::ReadReply> reply = receiver_.take();
    if (!reply) {
      return {receiver_.poll() == Receiver::Poll::Empty ? Poll::Kind::Empty : Poll::Kind::Closed,
              0,
              {}};
    }
    // Two layers are unwrapped here: the optional says that a reply arrived, and the reply itself
    // may still hold an error.
    if (!*reply) return {Poll::Kind::Failed, 0, tide_link::to_string(reply->error())};
    // Only the number of keys in the reply is passed on, not their values.
    return {Poll::Kind::Retrieved, (*reply)->keys.size(), {}};
  }

 private:
  using Receiver = tide_link::ReplyReceiver<tide_link::ReadReply>;
  Receiver receiver_;
};

// A fence for a connection that has no session: it never gets a value.
class ClosedFence final : public HistoryFence {
 public:
  Poll poll() override { return {Poll::Kind::Closed, 0, {}}; }
};

}  // namespace

ArchipelagoConnection::ArchipelagoConnection(ArchipelagoClient client)
    : client_(std::move(client)) {}

// Connecting is what remains when the client reports neither of the other two states.
ConnectionState ArchipelagoConnection::state() const {
  if (client_.connected()) return ConnectionState::Connected;
  if (client_.disconnected()) return ConnectionState::Disconnected;
  return ConnectionState::Connecting;
}

// An empty text means that the client holds no error, not that it is still connected.
std::string ArchipelagoConnection::disconnect_text() const {
  const tide_link::ClientError* error = client_.error();
  return error ? tide_link::to_string(*error) : std::string();
}

std::vector<SessionEvent> ArchipelagoConnection::poll_events() {
  std::vector<ClientEvent> events = client_.poll_events();
  std::vector<SessionEvent> wrapped;
  wrapped.reserve(events.size());
  for (ClientEvent& event : events) wrapped.push_back(wrap(std::move(event)));
  return wrapped;
}

void ArchipelagoConnection::end() { client_.end(); }

// With a session, the reference points into it and is good only as long as that session lives. The
// static value lets the other case return a reference too.
const tide_link::JsonValue& ArchipelagoConnection::slot_data() const {
  static const tide_link::JsonValue kNone;
  const tide_link::ConnectedSession* session = client_.session();
  return session ? session->slot_data : kNone;
}

ServerSlotIdentity ArchipelagoConnection::server_slot() const {
  const tide_link::ConnectedSession* session = client_.session();
  if (!session) return {};
  return {tide_link::this_player(*session)->game.str(), session->seed_name, session->team,
          session->slot};
}

std::vector<HistoryItem> ArchipelagoConnection::history() const {
  std::vector<HistoryItem> items;
  history_into(items);
  return items;
}

// Clearing comes before the session check, so a caller that reuses its vector gets an empty list
// rather than the last one when there is no session. The vector's capacity is kept for the next
// fill.
void ArchipelagoConnection::history_into(std::vector<HistoryItem>& items) const {
  items.clear();
  const tide_link::ConnectedSession* session = client_.session();
  if (!session) return;
  items.reserve(session->history.size());
  for (const tide_link::ReceivedItem& received : session->history) {
    items.push_back({received.index, received.item.item.id});
  }
}

LocationSet ArchipelagoConnection::server_checked_locations() const {
  const tide_link::ConnectedSession* session = client_.session();
  if (!session) return {};
  return LocationSet(session->checked_locations.begin(), session->checked_locations.end());
}

// Success means only that the socket reported no failure; it says nothing about the server having
// handled the message.
tide_link::Status<> ArchipelagoConnection::send(ClientMessage message) {
  tide_link::ConnectedSession* session = client_.session();
  if (!session) return Err(kNotConnected);
  auto sent = session->socket.send_message(message);
  if (!sent) return Err(tide_link::to_string(sent.error()));
  return tide_link::ok_status();
}

tide_link::Status<> ArchipelagoConnection::send_sync() {
  return send(ClientMessage{ClientMessage::Sync{}});
}

// The result is never null. Without a session the fence reports Closed at its first poll, so the
// caller learns of it the same way as of a barrier that was lost later.
std::unique_ptr<HistoryFence> ArchipelagoConnection::request_barrier() {
  tide_link::ConnectedSession* session = client_.session();
  if (!session) return std::make_unique<ClosedFence>();
  return std::make_unique<ReplyFence>(tide_link::request_barrier(*session));
}

// Goes through the library's own helper instead of send(), and so makes its own check for a
// session.
tide_link::Status<> ArchipelagoConnection::mark_locations_checked(
    const std::vector<std::int64_t>& ids) {
  tide_link::ConnectedSession* session = client_.session();
  if (!session) return Err(kNotConnected);
  auto marked = tide_link::mark_locations_checked(*session, ids);
  if (!marked) return Err(tide_link::to_string(marked.error()));
  return tide_link::ok_status();
}

tide_link::Status<> ArchipelagoConnection::send_status(tide_link::ClientStatus status) {
  return send(ClientMessage{ClientMessage::StatusUpdate{status}});
}

tide_link::Status<> ArchipelagoConnection::say(const std::string& text) {
  return send(ClientMessage{ClientMessage::Say{text}});
}

ArchipelagoConnector::ArchipelagoConnector(std::optional<std::filesystem::path> cache_dir,
                                           ArchipelagoClient::Clock clock)
    : cache_dir_(std::move(cache_dir)), clock_(std::move(clock)) {}

std::unique_ptr<SessionConnection> ArchipelagoConnector::open_connection(
    const RunnerConfig& config) {
  tide_link::ConnectOptions options = build_connect_options(config);
  // Without a cache directory of its own, the connector leaves whatever build_connect_options
  // chose.
  if (cache_dir_) options.cache_dir = cache_dir_;
  // `clock_` is passed without a move because the connector needs it again for the next
  // connection.
  return std::make_unique<ArchipelagoConnection>(tide_link::connect_client(
      config.endpoint, config.slot_name, config.game, std::move(options), clock_));
}

}  // namespace kestrune_client_core
