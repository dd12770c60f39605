/*
 * Gathers the panels' fixed texts into one array and hands out a read-only view, so that code
 * needing to go through them keeps no list of its own.
 */
#include "kestrune_client_gui/window_texts.h"

#include <array>

namespace kestrune_client_gui {

std::span<const std::string_view> panel_texts() {
  // Static storage keeps the returned span valid after the call.
  static constexpr std::array kTexts = {
      kActivityLogHeading,  kServerLabel,
      kSlotLabel,           kPasswordLabel,
      kConnectButton,       kDisconnectButton,
      kReconnectButton,     kChatLabel,
      kSendButton,          kCommandLabel,
      kCommandPlaceholder,  kRunButton,
      kObserverChatNote,    kSessionHeading,
      kAwaitingChecksLabel, kGoalPrefix,
      kGoalCompleteLabel,   kTrackerHeading,
      kRevealHintButton,    kHintsExhaustedLink,
      kParkedSectionTitle,  kUncheckedLocationsHeading,
      kParkedWarning,       kNoParkedEffects,
      kAcceptRiskCheckBox,  kConfirmRetryButton,
  };
  return kTexts;
}

}  // namespace kestrune_client_gui
