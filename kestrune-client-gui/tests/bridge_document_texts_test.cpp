// docs/bridge.md tells a game author what the player sees of a parked delivery: the window's own
// texts, quoted there as the window draws them.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "bridge_document.h"
#include "kestrune_client_gui/connection_controls.h"
#include "kestrune_client_gui/gui_app.h"
#include "kestrune_client_gui/parked_recovery.h"
#include "kestrune_client_gui/session_view.h"
#include "kestrune_client_gui/window_texts.h"

namespace kestrune_client_gui {
namespace {

using game_adapter_test::document_says;

// The quote marks become part of the text looked up, so the document has to quote the wording and
// not merely mention it.
std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Expected texts come from the window's own constants and label functions, so rewording one there
// fails here until docs/bridge.md quotes the new wording.
TEST(BridgeDocumentTexts, ThePlayersViewOfAParkedDeliveryIsQuotedAsTheWindowShowsIt) {
  for (std::string_view text :
       {kParkedSectionTitle, kAcceptRiskCheckBox, kConfirmRetryButton, kParkedWarning}) {
    EXPECT_TRUE(document_says(in_quotes(text))) << text;
  }
  // The sample values here and in the row below must equal those in the document's examples, since
  // the finished label is looked up, numbers included.
  EXPECT_TRUE(document_says(in_quotes(ledger_label({0, 2, std::nullopt, 1}))));
  EXPECT_TRUE(document_says(
      in_quotes(parked_row_label({3, "received:00000000000000000003", "Rejected: x"}))));

  kestrune_client::GuiSnapshot parked;
  parked.ap = kestrune_client::ConnectionState::Authenticated;
  parked.delivery = kestrune_client::DeliveryReadiness::Parked;
  EXPECT_TRUE(document_says("the status " + in_quotes(status_line(parked))));

  // Copied from the parked snapshot, so staleness is the only difference between the two status
  // lines.
  kestrune_client::GuiSnapshot stale = parked;
  stale.stale = true;
  // The sentence below spells out "3 seconds"; without this check, changing the constant to 5
  // would leave the document wrong and the test passing.
  EXPECT_EQ(kSnapshotStaleAfter, std::chrono::seconds(3));
  EXPECT_TRUE(
      document_says("after 3 seconds without an update it reads " + in_quotes(status_line(stale))));
}

}  // namespace
}  // namespace kestrune_client_gui
