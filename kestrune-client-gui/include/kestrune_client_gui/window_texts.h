#pragma once
// The fixed texts that the panels draw themselves: headings, field labels, buttons, check boxes
// and notes. The texts the pure view functions compose (status line, notes, summaries and
// refusals) live beside those functions. Any thread.

#include <span>
#include <string_view>

namespace kestrune_client_gui {

inline constexpr std::string_view kActivityLogHeading = "Activity log";

inline constexpr std::string_view kServerLabel = "Server";
inline constexpr std::string_view kSlotLabel = "Slot";
inline constexpr std::string_view kPasswordLabel = "Password";
inline constexpr std::string_view kConnectButton = "Connect";
inline constexpr std::string_view kDisconnectButton = "Disconnect";
inline constexpr std::string_view kReconnectButton = "Reconnect";

inline constexpr std::string_view kChatLabel = "Chat";
inline constexpr std::string_view kSendButton = "Send";
inline constexpr std::string_view kCommandLabel = "Command";
inline constexpr std::string_view kCommandPlaceholder =
    "status / blocked / native recovery command";
inline constexpr std::string_view kRunButton = "Run";
inline constexpr std::string_view kObserverChatNote =
    "Use the game's existing client for chat and commands.";

inline constexpr std::string_view kSessionHeading = "Session";
inline constexpr std::string_view kAwaitingChecksLabel = "Checks: awaiting seed metadata";
inline constexpr std::string_view kGoalPrefix = "Goal: ";
inline constexpr std::string_view kGoalCompleteLabel = "Goal complete";
inline constexpr std::string_view kTrackerHeading = "Tracker";
inline constexpr std::string_view kRevealHintButton = "Reveal a hint";
inline constexpr std::string_view kHintsExhaustedLink =
    "No further hints; report this tracker state";
inline constexpr std::string_view kParkedSectionTitle = "Parked / uncertain effects";
inline constexpr std::string_view kUncheckedLocationsHeading = "Unchecked locations";

inline constexpr std::string_view kParkedWarning =
    "Uncertain effects may have been applied. Retrying can grant them twice.";
inline constexpr std::string_view kNoParkedEffects = "None reported";
inline constexpr std::string_view kAcceptRiskCheckBox = "I accept the duplicate delivery risk";
inline constexpr std::string_view kConfirmRetryButton = "Confirm retry selected effect";

// Every text above, so that a test can check that the fonts hold each of their glyphs.
std::span<const std::string_view> panel_texts();

}  // namespace kestrune_client_gui
