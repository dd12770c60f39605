#pragma once
// The one object through which the program holds a connection to an Archipelago server: in turn
// connecting (the handshake), connected (the session) and disconnected (the error that ended
// it, kept in full). A new connection is a new handle.
//
// Threads: one thread at a time uses a handle; poll_events and every operation on the session
// run on it. Nothing here blocks.

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tide_link/client/client_error.h"
#include "tide_link/client/client_event.h"
#include "tide_link/client/connect_options.h"
#include "tide_link/client/connected_session.h"
#include "tide_link/client/handshake_watch.h"
#include "tide_link/client/idle_watch.h"
#include "tide_link/connection/received_bytes.h"

namespace tide_link {

// Once connected, a connection on which nothing arrives is probed with a ping and then given up
// as lost: WebSocket "IO error: The socket was closed due to a timeout" (see IdleWatch).
//
// A handshake fails when its WebSocket opening does not finish within kOpeningLimit ("Archipelago
// handshake stalled: WebSocket opening did not finish in 30 seconds"), or when after the opening
// no byte of a data message arrives for kHandshakeSilenceLimit ("Archipelago handshake stalled:
// nothing received for 30 seconds"); pings and other control frames are answered but do not
// count (see HandshakeWatch). So a server that accepts and then stays silent, trickles its
// opening or only pings does not hold the client for ever, while a slow one that keeps sending
// its packets is waited for.

class ArchipelagoClient {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  ArchipelagoClient(ArchipelagoClient&&) noexcept;
  ArchipelagoClient& operator=(ArchipelagoClient&&) noexcept;
  ~ArchipelagoClient();

  bool connecting() const;
  bool connected() const;
  bool disconnected() const;
  // The session while connected, else null.
  ConnectedSession* session();
  const ConnectedSession* session() const;
  // The error that ended the connection while disconnected, else null.
  const ClientError* error() const;

  // Every event since the last poll, in order; never blocks, never fails. The error that ends
  // the connection shows as an Error holding Elsewhere; the handle keeps the full error. Only
  // the last event of a poll can end a connected handle.
  std::vector<ClientEvent> poll_events();

  // Drops the session or handshake, and with it the socket: disconnected holding Ended. Returns
  // at once, also while a host-name lookup is pending (as do the destructor and assignment).
  void end();

  // Bytes received from the server so far, below TLS: during the handshake (both attempts of
  // the scheme rule) and once connected.
  std::uint64_t bytes_received() const;

 private:
  friend ArchipelagoClient connect_client(std::string, std::string, std::optional<std::string>,
                                          ConnectOptions, Clock);
  struct Connecting;
  struct Handshake;
  ArchipelagoClient(std::string url, std::string slot_name, std::optional<std::string> game,
                    ConnectOptions options, Clock clock);
  std::vector<ClientEvent> poll_connected();
  void watch_idle(ConnectedSession& connected_session);

  // Declared first so that it goes last: the socket and the handshake live on it.
  std::unique_ptr<boost::asio::io_context> io_;
  std::variant<std::unique_ptr<Handshake>, ConnectedSession, ClientError> state_;
  ReceivedBytesCounter received_ = std::make_shared<ReceivedBytes>();
  Clock clock_;
  IdleWatch idle_;
};

// A handle in state connecting; touches no network, file or thread until the first poll.
// `clock` measures the handshake's opening and silence and the quiet time of a connected link (the
// steady clock when absent). Cannot fail.
ArchipelagoClient connect_client(std::string url, std::string slot_name,
                                 std::optional<std::string> game, ConnectOptions options,
                                 ArchipelagoClient::Clock clock = {});

}  // namespace tide_link
