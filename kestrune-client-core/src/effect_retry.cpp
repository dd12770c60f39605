/*
 * Puts a parked delivery back to pending at the user's confirmed request, after checking the
 * confirmation, the journal and the record's state.
 */
#include "kestrune_client_core/delivery_run.h"

namespace kestrune_client_core {

using tide_link::Err;

tide_link::Status<> retry_effect(DeliveryJournal* journal, std::string_view effect_id,
                                 bool confirmed, HostStore& store) {
  if (!confirmed) {
    return Err(
        std::string("retry requires explicit confirmation; the effect may already have happened"));
  }
  if (journal == nullptr) return Err(std::string("no paired session"));
  auto found = journal->records.find(std::string(effect_id));
  if (found == journal->records.end()) {
    return Err(EffectError::unknown_effect(std::string(effect_id)).text());
  }
  if (!found->second.state.is_parked()) {
    return Err(EffectError::not_parked(std::string(effect_id)).text());
  }
  // The store is written before memory: if the write fails, the journal still holds the delivery
  // as parked, and no run acts on a retry that was not recorded.
  auto written = store.checkpoint(journal->identity,
                                  DeliveryRecord{found->second.effect, DeliveryState::pending()});
  if (!written) return Err(written.error());
  auto unparked = journal->unpark(effect_id);
  if (!unparked) return Err(unparked.error().text());
  return tide_link::ok_status();
}

}  // namespace kestrune_client_core
