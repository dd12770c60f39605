// What docs/bridge.md tells a game side about the running client, checked in the document's own
// words and played by the worker as the program builds it for a prepared run: the runner's
// pairing, the answers Rejected and Uncertain and an acknowledgement that never comes, and what
// the player sees of each.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bridge_document.h"
#include "run_dir.h"
#include "support/pilot_worker.h"

namespace kestrune_client {
namespace {

using namespace std::chrono_literals;
using game_adapter_test::document_says;
using testing::count_text;
using testing::item_key;
using testing::PilotWorker;

const std::string kUnfresh = "waiting for fresh advancing game heartbeat";

std::string session_text(const PilotWorker& pilot) {
  return game_adapter_test::read_file(pilot.profile.bridge_dir / "session.json");
}

TEST(BridgeStatementWorkerTest, AGameStartedOrRestartedWhileTheClientRunsIsTakenWithoutPairing) {
  EXPECT_TRUE(document_says(
      "The client writes the file when it pairs, that is once it is connected to the server and "
      "has checked the room against the patch, and again at every later connection to the "
      "server; never because the game started."));
  EXPECT_TRUE(document_says(
      "While no game runs, the client shows \"" + kUnfresh +
      "\" from `stale_after_ms` after the last rise on, delivers nothing and queues what "
      "arrives."));
  PilotWorker pilot;
  // Paired while no game runs.
  pilot.tick_until([&](const GuiSnapshot& s) {
    return s.process == ProcessState::Attached &&
           s.delivery_detail.value_or("").starts_with(
               (pilot.profile.bridge_dir / "snapshot.json").string() + ": ");
  });
  const std::string session = session_text(pilot);
  ASSERT_NE(session, "");

  // The game starts after the pairing, and takes the session that is there.
  pilot.start_game("run-1");
  pilot.give_demo_item(0);
  pilot.tick_until([](const GuiSnapshot& s) { return s.ledger.delivered == 1; });

  // The game ends; once the client has seen its last snapshot and stale_after_ms has passed on
  // the bridge's clock, an item that comes waits.
  pilot.stop_game();
  (void)pilot.tick();
  pilot.env.faults.sleep_for(2s);
  pilot.give_demo_item(1);
  GuiSnapshot waiting = pilot.tick_until([](const GuiSnapshot& s) { return s.ledger.queued == 1; });
  EXPECT_EQ(waiting.delivery_detail, kUnfresh);
  for (int i = 0; i < 3; ++i) waiting = pilot.tick();
  EXPECT_EQ(waiting.ledger, (DeliveryLedger{1, 1, std::nullopt, 0}));

  // A new run: one look takes its boot as the baseline, the next trusts it and delivers.
  pilot.start_game("run-2");
  const GuiSnapshot baseline = pilot.tick();
  EXPECT_EQ(baseline.delivery_detail, kUnfresh);
  EXPECT_EQ(pilot.game->commands_answered(), 0u);
  const GuiSnapshot trusted = pilot.tick();
  EXPECT_EQ(trusted.ledger, (DeliveryLedger{0, 2, std::nullopt, 0}));
  EXPECT_EQ(trusted.delivery, DeliveryReadiness::Ready);
  EXPECT_EQ(pilot.game->commands_answered(), 1u);
  EXPECT_EQ(pilot.applied(0), 1u);
  EXPECT_EQ(pilot.applied(1), 1u);

  EXPECT_EQ(session_text(pilot), session) << "written once, at the pairing";
  EXPECT_EQ(pilot.room.connect_packets().size(), 1u);
}

TEST(BridgeStatementWorkerTest, ARejectedEffectWaitsForThePersonsRetry) {
  EXPECT_TRUE(document_says(
      "The client passes the text on unchanged and parks the delivery: it sends no further "
      "command for it, whatever the receipts say, until the person retries it."));
  EXPECT_TRUE(document_says("the command \"retry 3 CONFIRM\") queues it again"));
  PilotWorker pilot;
  pilot.start_game("run-1");
  pilot.game->faults().reject_with = "item not in this edition";
  pilot.give_demo_item(0);
  GuiSnapshot parked = pilot.tick_until([](const GuiSnapshot& s) { return s.ledger.parked == 1; });
  for (int i = 0; i < 5; ++i) parked = pilot.tick();

  const std::string outcome = "Rejected(\"item not in this edition\")";
  EXPECT_TRUE(document_says("\"received:00000000000000000003: " + outcome + "\" once"));
  EXPECT_EQ(count_text(parked, item_key(0) + ": " + outcome), 1u);
  EXPECT_EQ(parked.ledger, (DeliveryLedger{0, 0, std::nullopt, 1}));
  EXPECT_EQ(parked.delivery, DeliveryReadiness::Parked);
  EXPECT_EQ(parked.delivery_detail, std::nullopt);
  EXPECT_TRUE(document_says("the row \"#3 received:00000000000000000003\" with the reason \"" +
                            outcome + ": item not in this edition\""));
  ASSERT_EQ(parked.blocked.size(), 1u);
  EXPECT_EQ(parked.blocked[0].index, 0u);
  EXPECT_EQ(parked.blocked[0].item_name, item_key(0));
  EXPECT_EQ(parked.blocked[0].reason, outcome + ": item not in this edition");
  EXPECT_EQ(pilot.game->commands_answered(), 1u);

  // A game that could take it now still gets nothing until the person retries.
  pilot.game->faults().reject_with.clear();
  for (int i = 0; i < 3; ++i) parked = pilot.tick();
  EXPECT_EQ(pilot.game->commands_answered(), 1u);
  EXPECT_EQ(pilot.command(GuiCommand::Text{"retry 0 CONFIRM"}), std::nullopt);
  const GuiSnapshot retried =
      pilot.tick_until([](const GuiSnapshot& s) { return s.ledger.delivered == 1; });
  EXPECT_TRUE(retried.blocked.empty());
  EXPECT_EQ(count_text(retried, item_key(0) + ": Applied"), 1u);
  EXPECT_EQ(pilot.applied(0), 1u);
}

TEST(BridgeStatementWorkerTest, AnUncertainEffectIsLookedAtAgainAtEveryReadyStep) {
  EXPECT_TRUE(document_says(
      "a permanent effect (every effect of this client) is looked at again at every ready step. "
      "A receipt equal to the effect with its result present settles it (logged "
      "\"AlreadySatisfied\", counted \"Completed\"); no receipt, or the result missing, makes the "
      "client send a new command at that step"));
  EXPECT_TRUE(document_says(
      "the delivery ends `Uncertain` with \"command queued; durable acknowledgement timed out; "
      "explicit recovery required\", shown as above. Despite its words, the client goes on as for "
      "the game's own `Uncertain`"));
  struct Case {
    const char* name;
    std::function<void(test_support::GameFaults&)> misbehave;
    std::string reason;
    bool applied;  // whether the game applied and recorded the effect all the same
  };
  const std::vector<Case> cases = {
      {"the game cannot tell",
       [](test_support::GameFaults& f) { f.uncertain_with = "inventory call failed halfway"; },
       "inventory call failed halfway", false},
      {"the acknowledgement never comes", [](test_support::GameFaults& f) { f.no_ack = true; },
       "command queued; durable acknowledgement timed out; explicit recovery required", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PilotWorker pilot;
    pilot.start_game("run-1");
    c.misbehave(pilot.game->faults());
    pilot.give_demo_item(0);
    const GuiSnapshot parked =
        pilot.tick_until([](const GuiSnapshot& s) { return s.ledger.parked == 1; });
    const std::string line = item_key(0) + ": Uncertain(\"" + c.reason + "\")";
    EXPECT_EQ(count_text(parked, line), 1u);
    EXPECT_EQ(parked.delivery, DeliveryReadiness::Parked);
    ASSERT_EQ(parked.blocked.size(), 1u);
    EXPECT_EQ(parked.blocked[0].reason, "Uncertain(\"" + c.reason + "\"): " + c.reason);

    GuiSnapshot later = parked;
    if (!c.applied) {
      // Sent again at every step while the game shows it missing, logged once.
      const std::uint64_t answered = pilot.game->commands_answered();
      for (int i = 0; i < 5; ++i) later = pilot.tick();
      EXPECT_EQ(pilot.game->commands_answered(), answered + 5);
      EXPECT_EQ(count_text(later, line), 1u);
      EXPECT_EQ(later.ledger.parked, 1u);
      pilot.game->faults().uncertain_with.clear();
    }
    // Settled by the receipts at the next ready step, without the person.
    later = pilot.tick();
    EXPECT_EQ(later.ledger, (DeliveryLedger{0, 1, std::nullopt, 0}));
    EXPECT_TRUE(later.blocked.empty());
    EXPECT_EQ(count_text(later, item_key(0) + (c.applied ? ": AlreadySatisfied" : ": Applied")),
              1u);
    EXPECT_EQ(pilot.applied(0), 1u);
  }
}

}  // namespace
}  // namespace kestrune_client
