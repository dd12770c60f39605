#pragma once
// The served game as the session runner reaches it: a prepared run whose configuration was
// verified at start-up, and the bridge client opened on its profile. It forwards the runner's
// operations to the bridge and adds the pilot's one rule: only supported rewards reach the game.
//
// Threading: one thread at a time (the runner's). Every operation blocks for as long as the
// bridge does: a document write for its retries, a delivery also up to the profile's
// ack_timeout_ms. The Env given to open_prepared_run must outlive the adapter.

#include <optional>
#include <string>

#include "game_adapter/runtime_config.h"
#include "kestrune_client_core/game_adapter.h"
#include "kestrune_file_bridge/bridge_client.h"
#include "kestrune_file_bridge/profile.h"
#include "tide_link/env/env.h"
#include "tide_link/json/json_value.h"
#include "tide_link/result.h"

namespace game_adapter {

inline constexpr const char* kUnsupportedReward = "reward outside permanent-only Vantle pilot";

class GameAdapter;

// Verifies the prepared run of `profile` and opens its bridge client: runtime-config.json must
// carry the pinned version, contract, digests and catalog ("runtime config differs from pinned
// pilot contract"), its patch must pass the patch rules (their text), the profile's game,
// contract, slot name, locations and item mappings must be those the configuration gives
// ("profile mapping differs from pinned original catalog"); then BridgeClient::open (its texts,
// among them the lock's). The client checks slot data with validate_slot_data, sends slot data
// to the game and expects locations, goal and permanent effects only. On failure nothing stays
// open; the only thing ever created is the bridge directory with its lock file, by the client.
tide_link::Result<GameAdapter> open_prepared_run(kestrune_file_bridge::Profile profile,
                                                 tide_link::Env& env = tide_link::posix_env());

class GameAdapter final : public kestrune_client_core::GameAdapter {
 public:
  GameAdapter(GameAdapter&&) noexcept = default;
  GameAdapter& operator=(GameAdapter&&) noexcept = default;

  // The slot data the server sent against the patch: validate_slot_data's texts, "AP slot {key}
  // differs from selected .apzol2" for debt, cave_keys, progressive_globes, caves,
  // onion_locations and sublevels in that order, "unsupported weapons_in_pool or invalid buried
  // treasure mapping", "AP buried treasure locations differ from selected .apzol2". Changes
  // nothing.
  tide_link::Status<> check_slot_data_against_patch(const tide_link::JsonValue& slot_data) override;

  // The slot-data check, then the server's game, seed and slot against the patch ("AP
  // game/seed/slot differs from selected .apzol2"; the team is not compared), then pairing
  // through the bridge client, whose result it returns.
  tide_link::Result<kestrune_client_core::SessionIdentity> check_session_against_patch(
      const kestrune_client_core::ServerSlotIdentity& server,
      const tide_link::JsonValue& slot_data) override;

  // The profile's mapping of the item's id, or "unknown AP item {id}; update agreed contract".
  // Never answers that an item has no effect.
  tide_link::Result<std::optional<kestrune_client_core::ItemMapping>> lookup_item_mapping(
      const kestrune_client_core::HistoryItem& item) override;
  // The mapping is the verified profile's, fixed since the run was opened.
  bool item_mappings_fixed() const override { return true; }

  // A supported effect: the bridge client's answer. Any other: false, without reading the game.
  tide_link::Result<bool> is_effect_applied(const kestrune_client_core::Effect& effect) override;
  tide_link::Result<bool> is_journal_effect_applied(const kestrune_client_core::Effect& effect,
                                                    std::uint64_t journal_token) override;

  // A supported effect: the bridge client's delivery. Any other: Rejected with
  // kUnsupportedReward, and nothing is written to the bridge.
  kestrune_client_core::EffectOutcome deliver_effect(
      const kestrune_client_core::SessionIdentity& session,
      const kestrune_client_core::Effect& effect) override;

  kestrune_client_core::GameObservation observe_game() override;

  // Holds client.lock of the bridge directory for the adapter's whole life.
  kestrune_file_bridge::BridgeClient client;
  // The verified configuration; its patch and catalog are the ones consulted at pairing.
  RuntimeConfig config;

 private:
  friend tide_link::Result<GameAdapter> open_prepared_run(kestrune_file_bridge::Profile profile,
                                                          tide_link::Env& env);
  GameAdapter(kestrune_file_bridge::BridgeClient bridge_client, RuntimeConfig verified)
      : client(std::move(bridge_client)), config(std::move(verified)) {}
};

}  // namespace game_adapter
