#pragma once
// The session client behind the runner's seam: a SessionConnection that wraps one
// tide_link::ArchipelagoClient, and the SessionConnector that opens them from the runner's
// configuration. Everything is a thin translation; the client does the work.
//
// Threading: like the client it wraps, used only by the thread that owns the runner; nothing
// here blocks.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrune_client_core/runner_config.h"
#include "kestrune_client_core/session_link.h"
#include "tide_link/client/archipelago_client.h"
#include "tide_link/protocol/client_message.h"

namespace kestrune_client_core {

// One connection. The members that the seam reserves for a connected session answer "not
// connected" (sends), an empty value (tables) or a closed fence while it is not connected.
class ArchipelagoConnection final : public SessionConnection {
 public:
  explicit ArchipelagoConnection(tide_link::ArchipelagoClient client);

  ConnectionState state() const override;
  // The text of the full error the handle keeps; empty while not disconnected.
  std::string disconnect_text() const override;
  // Each client event wrapped with what the runner reads of it; `event` holds the original.
  std::vector<SessionEvent> poll_events() override;
  void end() override;

  const tide_link::JsonValue& slot_data() const override;
  ServerSlotIdentity server_slot() const override;
  std::vector<HistoryItem> history() const override;
  void history_into(std::vector<HistoryItem>& items) const override;
  LocationSet server_checked_locations() const override;
  tide_link::Status<> send_sync() override;
  std::unique_ptr<HistoryFence> request_barrier() override;
  tide_link::Status<> mark_locations_checked(const std::vector<std::int64_t>& ids) override;
  tide_link::Status<> send_status(tide_link::ClientStatus status) override;
  tide_link::Status<> say(const std::string& text) override;

  // The handle itself, for the owner's read access to the session's tables.
  tide_link::ArchipelagoClient& client() { return client_; }
  const tide_link::ArchipelagoClient& client() const { return client_; }

 private:
  tide_link::Status<> send(tide_link::ClientMessage message);

  tide_link::ArchipelagoClient client_;
};

// Opens connections with connect_client: the configured endpoint, slot name and game, and
// build_connect_options(config).
class ArchipelagoConnector final : public SessionConnector {
 public:
  // `cache_dir`, when given, replaces the per-user root of the data-package cache. `clock`
  // measures the handshake timeout (the steady clock when empty).
  explicit ArchipelagoConnector(std::optional<std::filesystem::path> cache_dir = std::nullopt,
                                tide_link::ArchipelagoClient::Clock clock = {});

  std::unique_ptr<SessionConnection> open_connection(const RunnerConfig& config) override;

 private:
  std::optional<std::filesystem::path> cache_dir_;
  tide_link::ArchipelagoClient::Clock clock_;
};

}  // namespace kestrune_client_core
