#pragma once
// What the runner needs of the Archipelago session client, and no more: the connection's three
// states, polling, the connected session's slot data, identity, item history and confirmed
// locations, and the requests the runner makes. The session client satisfies it through a thin
// adapter; tests satisfy it with a scripted session. The runner owns one connection at a time
// and opens each through a SessionConnector.
//
// Threading: used only by the thread that owns the runner; nothing here blocks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kestrune_client_core/game_adapter.h"
#include "kestrune_client_core/runner_config.h"
#include "tide_link/json/json_value.h"
#include "tide_link/protocol/client_status.h"
#include "tide_link/result.h"

namespace tide_link {
struct ClientEvent;  // the session client's own event
}

namespace kestrune_client_core {

enum class ConnectionState { Connecting, Connected, Disconnected };

// One event of a poll, with what the runner reads of it. `event` is the session client's own
// event, handed on to the runner's owner unchanged (absent from scripted sessions).
struct SessionEvent {
  enum class Kind { Connected, ReceivedItems, Error, Other };
  Kind kind = Kind::Other;
  std::uint64_t received_index = 0;  // ReceivedItems: the history index of the batch's first item
  std::string error_text;            // Error: the text of its ClientError
  std::shared_ptr<const tide_link::ClientEvent> event;
};

// The one-shot reply of the item-history barrier (an empty Get). Its value can be taken once;
// afterwards, or when the sending side has gone, it is closed. Dropping it closes it.
class HistoryFence {
 public:
  struct Poll {
    enum class Kind { Empty, Closed, Retrieved, Failed };
    Kind kind = Kind::Empty;
    std::size_t retrieved_keys = 0;  // Retrieved: how many keys the reply holds
    std::string error_text;          // Failed: the ClientError's text
  };
  virtual ~HistoryFence() = default;
  virtual Poll poll() = 0;
};

class SessionConnection {
 public:
  virtual ~SessionConnection() = default;

  virtual ConnectionState state() const = 0;
  // Disconnected: the text of the error that ended the connection.
  virtual std::string disconnect_text() const = 0;
  // Every event since the last poll, in order. Never blocks, never fails.
  virtual std::vector<SessionEvent> poll_events() = 0;
  // Ends the connection: Disconnected holding "the client ended the connection".
  virtual void end() = 0;

  // --- while connected ---
  virtual const tide_link::JsonValue& slot_data() const = 0;
  // The own player's game, the room's seed, the own team and slot.
  virtual ServerSlotIdentity server_slot() const = 0;
  // The received-item history, in arrival order.
  virtual std::vector<HistoryItem> history() const = 0;
  // history() into `items`, reusing its storage: a step reads the whole history at every tick.
  virtual void history_into(std::vector<HistoryItem>& items) const { items = history(); }
  // The locations the server has reported as checked.
  virtual LocationSet server_checked_locations() const = 0;
  // Failures are the ClientError's text.
  virtual tide_link::Status<> send_sync() = 0;
  virtual std::unique_ptr<HistoryFence> request_barrier() = 0;
  virtual tide_link::Status<> mark_locations_checked(const std::vector<std::int64_t>& ids) = 0;
  virtual tide_link::Status<> send_status(tide_link::ClientStatus status) = 0;
  virtual tide_link::Status<> say(const std::string& text) = 0;
};

// Opens connections: each call returns a new connection in state Connecting that touches the
// network only once polled.
class SessionConnector {
 public:
  virtual ~SessionConnector() = default;
  virtual std::unique_ptr<SessionConnection> open_connection(const RunnerConfig& config) = 0;
};

}  // namespace kestrune_client_core
