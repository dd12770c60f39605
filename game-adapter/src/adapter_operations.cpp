/*
 * Forwards the runner's item lookups, effect queries and deliveries to the bridge client, holding
 * back unsupported rewards by their payload, not their id.
 */
#include "game_adapter/game_adapter.h"
#include "game_adapter/supported_rewards.h"

namespace game_adapter {

using kestrune_client_core::Effect;
using kestrune_client_core::EffectOutcome;
using kestrune_client_core::ItemMapping;

tide_link::Result<std::optional<ItemMapping>> GameAdapter::lookup_item_mapping(
    const kestrune_client_core::HistoryItem& item) {
  auto mapping = client.lookup_item_mapping(item.item_id);
  if (!mapping) return tide_link::Err(std::move(mapping).error());
  // Always engaged: an unknown id has already left as an error above.
  return std::optional<ItemMapping>(std::move(*mapping));
}

tide_link::Result<bool> GameAdapter::is_effect_applied(const Effect& effect) {
  // Sharing one path keeps the reward filter identical for both queries.
  return is_journal_effect_applied(effect, 0);
}

tide_link::Result<bool> GameAdapter::is_journal_effect_applied(const Effect& effect,
                                                               std::uint64_t journal_token) {
  // The predicate is handed over uncalled, so the client applies it.
  return client.is_effect_applied(effect, journal_token, is_supported_payload);
}

EffectOutcome GameAdapter::deliver_effect(const kestrune_client_core::SessionIdentity& session,
                                          const Effect& effect) {
  // Must precede the client call, which receives no predicate here; a payload with `supported` 1
  // is rejected too.
  if (!is_supported_payload(effect.payload)) return EffectOutcome::rejected(kUnsupportedReward);
  return client.deliver_effect(session, effect);
}

kestrune_client_core::GameObservation GameAdapter::observe_game() { return client.observe_game(); }

}  // namespace game_adapter
