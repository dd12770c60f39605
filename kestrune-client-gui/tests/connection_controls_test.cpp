/*
 * Checks the text and form logic behind the connection controls: the status and error lines and
 * the summary row computed from a snapshot, and the Connect action built from the three typed
 * fields. The functions take values and return values, so the tests fill a snapshot or pass
 * strings and compare results, without a channel or a frame. The address check is tested alone
 * first, then as one step of building the Connect action.
 */
#include "kestrune_client_gui/connection_controls.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrune_client_gui {
namespace {

using kestrune_client::ConnectionState;
using kestrune_client::DeliveryReadiness;
using kestrune_client::GuiCommand;
using kestrune_client::GuiSnapshot;

// The rules apply in order: staleness, then a connection other than Authenticated, then the
// worker's detail, then the delivery state. The first row would match several of them, yet gives
// the stale text; "ignored" loses to Disconnected. A detail is shown untrimmed, but an empty one
// counts as absent, so that row falls through to the Ready text.
TEST(StatusLine, FirstMatchingRuleGivesTheText) {
  struct Case {
    bool stale;
    ConnectionState ap;
    DeliveryReadiness delivery;
    std::optional<std::string> detail;
    std::string expected;
  };
  using enum ConnectionState;
  using enum DeliveryReadiness;
  const std::vector<Case> cases = {
      {true, Authenticated, Ready, "Paused: bridge",
       "Worker status is stale; delivery readiness is unknown."},
      {true, Disconnected, NotArmed, {}, "Worker status is stale; delivery readiness is unknown."},
      {false, Disconnected, Ready, "ignored", "Disconnected from Archipelago."},
      {false, Connecting, Ready, {}, "Connecting to Archipelago\u2026"},
      {false, Reconnecting, Ready, {}, "Reconnecting to Archipelago\u2026"},
      {false, Authenticated, Blocked, "  game not ready  ", "  game not ready  "},
      {false, Authenticated, Ready, "", "Ready to deliver effects."},
      {false, Authenticated, NotArmed, {}, "Waiting for validated seed and save pairing."},
      {false, Authenticated, WaitingForGameplay, {}, "Waiting for adapter readiness."},
      {false, Authenticated, InitializingInventory, {}, "Waiting for adapter readiness."},
      {false, Authenticated, CommandPending, {}, "An effect is in flight."},
      {false, Authenticated, Blocked, {}, "Delivery is blocked; review the activity log."},
      {false, Authenticated, Parked, {}, "Delivery continues; some effects need review."},
  };
  for (const auto& c : cases) {
    GuiSnapshot snapshot;
    snapshot.stale = c.stale;
    snapshot.ap = c.ap;
    snapshot.delivery = c.delivery;
    snapshot.delivery_detail = c.detail;
    EXPECT_EQ(status_line(snapshot), c.expected) << c.expected;
  }
}

// The error may still be in the snapshot after a successful login; the Authenticated row shows
// that it is then hidden. Without an error there is no line at all, rather than an empty one.
TEST(ConnectionErrorLine, ShownWithTheWorkersTextWhileNotAuthenticated) {
  struct Case {
    ConnectionState ap;
    std::optional<std::string> error;
    std::optional<std::string> expected;
  };
  using enum ConnectionState;
  const std::string refused = "Connection refused (os error 111)";
  const std::vector<Case> cases = {
      {Connecting, refused, "Last connection error: " + refused},
      {Disconnected, refused, "Last connection error: " + refused},
      {Reconnecting, refused, "Last connection error: " + refused},
      {Authenticated, refused, std::nullopt},
      {Connecting, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    GuiSnapshot snapshot;
    snapshot.ap = c.ap;
    snapshot.connection_error = c.error;
    EXPECT_EQ(connection_error_line(snapshot), c.expected)
        << kestrune_client::connection_state_name(c.ap);
  }
  // The status line keeps its own text beside it.
  GuiSnapshot connecting;
  connecting.ap = Connecting;
  connecting.connection_error = refused;
  EXPECT_EQ(status_line(connecting), "Connecting to Archipelago\u2026");
}

// The text is trimmed, the scheme is cut off, and whatever follows the last colon must be one or
// more ASCII digits. "[::1]:38281" passes because its last colon precedes 38281, while
// "localhost:38281/room" fails because the slash belongs to the part checked. Without a colon a
// non-blank address passes, so this is no full URL check.
TEST(ServerAddress, OnlyAWrittenPortIsChecked) {
  struct Case {
    std::string server;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"ws://localhost:38281", true},
      {"archipelago.gg", true},
      {"  wss://archipelago.gg:38281 \t", true},
      {"ws://", true},          // nothing after the scheme, so no colon to check
      {"http://host:1", true},  // the scheme is not examined
      {"ftp://host", true},
      {"[::1]:38281", true},
      {"ws://[::1]:38281", true},
      {"", false},
      {" \u3000 ", false},
      {"localhost:", false},
      {"ws://localhost:", false},
      {"localhost:38a81", false},
      {"localhost:38281/room", false},
      {"ws://[::1]", false},              // after the last colon comes "1]"
      {"localhost:\u0663\u0668", false},  // Arabic-Indic digits are not ASCII digits
      {"localhost:-1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_endpoint(c.server), c.valid) << c.server;
}

// With both fields blank the user sees the server error, so the order of the checks decides which
// message appears. Server and slot are sent trimmed. The password is sent exactly as typed, spaces
// included, and only an empty one is turned into no password.
TEST(ConnectForm, RefusesServerBeforeSlotAndTrimsWhatItSends) {
  struct Case {
    std::string server;
    std::string slot;
    std::string password;
    GuiAction expected;
  };
  // Builds the expected successful action; passing {} as the password means none is sent, which
  // differs from sending an empty string.
  auto connect = [](std::string endpoint, std::string slot, std::optional<std::string> password) {
    return GuiAction(GuiCommand{
        GuiCommand::ConnectTo{std::move(endpoint), std::move(slot), std::move(password)}});
  };
  const std::string server_error = "Enter a ws:// or wss:// server address with a host.";
  const std::vector<Case> cases = {
      {"", "", "", tide_link::Err(server_error)},
      {"  ", "Ann", "", tide_link::Err(server_error)},
      {"host:", "Ann", "", tide_link::Err(server_error)},
      {"ws://localhost:38281", " \t", "", tide_link::Err(std::string("Enter a slot name."))},
      {"  ws://localhost:38281 ", "  Ann ", "", connect("ws://localhost:38281", "Ann", {})},
      {"host", "Ann", "  ", connect("host", "Ann", "  ")},  // a blank password is still one
      {"host", "Ann", " s3cret", connect("host", "Ann", " s3cret")},
  };
  for (const auto& c : cases) {
    GuiAction action = build_connect_action(c.server, c.slot, c.password);
    // Both sides must agree on success before either is read, since the branches below take the
    // value or the error from both.
    ASSERT_EQ(action.ok(), c.expected.ok()) << c.server << "|" << c.slot;
    if (action.ok()) {
      EXPECT_EQ(*action, *c.expected);
    } else {
      EXPECT_EQ(action.error(), c.expected.error());
    }
  }
}

// One snapshot is changed step by step, so each stage keeps the values set before it.
TEST(ConnectionSummary, ShowsSaveAndAdapterOrTheReadOnlyNote) {
  GuiSnapshot snapshot;
  // A default snapshot has no seed or save, and each missing value gets its own placeholder
  // instead of an empty label.
  EXPECT_EQ(connection_summary_labels(snapshot),
            (std::vector<std::string>{"Connection: Disconnected", "Seed: awaiting validation",
                                      "Save: unpaired", "Adapter: waiting"}));

  snapshot.ap = ConnectionState::Authenticated;
  snapshot.seed = "84213";
  snapshot.save_identity = "slot-a";
  snapshot.gameplay_ready = true;
  snapshot.stale = true;  // the row keeps showing the last values
  EXPECT_EQ(connection_summary_labels(snapshot),
            (std::vector<std::string>{"Connection: Authenticated", "Seed: 84213", "Save: slot-a",
                                      "Adapter: ready"}));

  // Save and adapter readiness are still set from the step above, yet one note takes the place of
  // both labels; connection and seed remain.
  snapshot.observer_only = true;
  EXPECT_EQ(
      connection_summary_labels(snapshot),
      (std::vector<std::string>{"Connection: Authenticated", "Seed: 84213",
                                "Read-only tracker \u00b7 delivery handled by game integration"}));
}

}  // namespace
}  // namespace kestrune_client_gui
