// The commands a user gives the client worker: connection control, chat and the confirmed
// retry of a parked delivery.

#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "kestrune_client/client_worker.h"
#include "kestrune_client/unicode_whitespace.h"
#include "kestrune_client/unsigned_decimal.h"
#include "kestrune_client_core/item_history.h"

namespace kestrune_client {
namespace {

namespace core = kestrune_client_core;

constexpr std::string_view kSayPrefix = "say ";
constexpr std::string_view kRecoveryShapeText =
    "Recovery requires retry INDEX CONFIRM; the effect may already have happened.";
constexpr std::string_view kRetryIndexText = "Retry index must be a nonnegative integer.";
constexpr std::string_view kUnsupportedText =
    "Unsupported command; use the connection and recovery controls.";
constexpr std::string_view kNoSessionFolderText = "This adapter does not expose a session folder.";

using Refusal = std::optional<std::string>;

// Reduces a status to what the user is told: nothing on success, otherwise the error text.
Refusal refusal_of(const tide_link::Status<>& status) {
  if (status.ok()) return std::nullopt;
  return status.error();
}

// Shared by the typed retry command and the RetryParked command, so both build the effect key from
// the index in the same way.
Refusal retry_received_effect(core::SessionRunner& runner, core::HostStore& store,
                              std::uint64_t index) {
  return refusal_of(runner.retry_effect(core::received_effect_key(index), true, store));
}

}  // namespace

// Runs one command and returns the refusal text, or nullopt when it was accepted. worker_loop puts
// that text into the snapshots it publishes until a later command replaces it.
std::optional<std::string> handle_worker_command(ClientWorker& worker, GuiCommand command) {
  core::SessionRunner& runner = *worker.parts_.runner;
  core::HostStore& store = *worker.parts_.store;

  Refusal refusal = std::visit(
      [&](auto& value) -> Refusal {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, GuiCommand::ConnectTo>) {
          const core::Instant now = worker.now();
          // The new endpoint, slot and password are all stored before reconnect is called, so the
          // attempt never starts with a mix of old and new values.
          runner.config().endpoint = std::move(value.endpoint);
          runner.config().slot_name = std::move(value.slot);
          runner.config().password = std::move(value.password);
          runner.reconnect(now);
          worker.paused_ = false;
          worker.last_connection_error_.reset();
          return std::nullopt;
        } else if constexpr (std::is_same_v<Value, GuiCommand::Disconnect>) {
          runner.disconnect();
          // Stays set until a ConnectTo or a typed "reconnect" clears it.
          worker.paused_ = true;
          return std::nullopt;
        } else if constexpr (std::is_same_v<Value, GuiCommand::Text>) {
          const std::string& text = value.text;
          // An exact match: "reconnect " with a trailing space falls through and is refused as
          // unsupported.
          if (text == "reconnect") {
            runner.reconnect(worker.now());
            worker.paused_ = false;
            worker.last_connection_error_.reset();
            return std::nullopt;
          }
          // Tested before the text is split, so "say retry 3 CONFIRM" is sent as chat, with its
          // inner spacing kept. A bare "say" does not match the prefix.
          if (text.starts_with(kSayPrefix)) {
            return refusal_of(runner.say(text.substr(kSayPrefix.size())));
          }
          const std::vector<std::string_view> words = split_unicode_whitespace(text);
          if (!words.empty() && words.front() == "retry") {
            // "retry 12 CONFIRM" passes with index 12. "retry 12" and a lowercase "confirm" are
            // refused, so nothing is retried without the explicit word.
            if (words.size() != 3 || words[2] != "CONFIRM") return std::string(kRecoveryShapeText);
            auto index = parse_unsigned_decimal(words[1]);
            // The parser's own reason is replaced by one text for bad digits and overflow alike.
            if (!index.ok()) return std::string(kRetryIndexText);
            return retry_received_effect(runner, store, *index);
          }
          return std::string(kUnsupportedText);
        } else if constexpr (std::is_same_v<Value, GuiCommand::RetryParked>) {
          return retry_received_effect(runner, store, value.index);
        } else if constexpr (std::is_same_v<Value, GuiCommand::OpenSessionFolder>) {
          return std::string(kNoSessionFolderText);
        } else {
          // Makes the build fail if GuiCommand gains an alternative that has no branch here.
          // worker_loop returns on Shutdown before calling this function.
          static_assert(std::is_same_v<Value, GuiCommand::Shutdown>);
          return std::nullopt;
        }
      },
      command.value);

  // Every command leaves one activity entry, whether it was refused or accepted.
  if (refusal) {
    worker.log(ActivityKind::Error, "Action refused: " + *refusal);
  } else {
    worker.log(ActivityKind::CommandResult, "Action accepted.");
  }
  return refusal;
}

}  // namespace kestrune_client
