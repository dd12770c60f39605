// The client worker's ticks against the local test server: what each runner step shows and
// what it writes into the activity log.

#include "kestrune_client/client_worker.h"

#include <gtest/gtest.h>

#include "kestrune_client/gui_snapshot_json.h"
#include "support/live_worker.h"

namespace kestrune_client {
namespace {

using kestrune_client_core::EffectOutcome;
using kestrune_client_core::GameReadiness;
using testing::activity_texts;
using testing::count_text;
using testing::item_key;
using testing::LiveWorker;

// A single worker is followed from its first tick through login, two deliveries and idle steps.
// The log is not reset on the way, so the counts of lines near the end cover the whole run.
TEST(ClientWorkerTest, ShowsConnectingThenTheConnectedSessionAndItsItems) {
  LiveWorker live;
  // The first tick is looked at alone: the server address, slot and version can be shown already,
  // while the seed is still absent because no session exists yet.
  GuiSnapshot first = live.tick();
  EXPECT_EQ(first.revision, 1u);
  EXPECT_EQ(first.ap, ConnectionState::Connecting);
  EXPECT_EQ(first.process, ProcessState::Waiting);
  EXPECT_EQ(first.delivery, DeliveryReadiness::NotArmed);
  EXPECT_EQ(first.server, live.server.url());
  EXPECT_EQ(first.slot, "Player1");
  EXPECT_EQ(first.version, "Kestrune 0.1.0 \u00b7 Zolvin 2");
  EXPECT_FALSE(first.seed);

  GuiSnapshot ready = live.tick_until_delivering();
  EXPECT_EQ(ready.delivery, DeliveryReadiness::Ready);
  EXPECT_TRUE(ready.gameplay_ready);
  EXPECT_EQ(ready.goal, "In progress");  // the test game's goal is not reached by default
  EXPECT_EQ(ready.seed, "scripted-seed");
  EXPECT_EQ(ready.save_identity, "save-1");
  // Checked first, then total: 1 of 2 leaves exactly one row in the unchecked list, which the next
  // assertions look at.
  EXPECT_EQ(ready.locations, (CheckCounts{1, 2}));
  ASSERT_EQ(ready.unchecked_locations.size(), 1u);
  EXPECT_EQ(ready.unchecked_locations[0].name, "Cave");
  // Absent rather than 0, because the cursor is an index: 0 would mean that one item has been
  // received.
  EXPECT_FALSE(ready.receive_cursor);
  EXPECT_EQ(count_text(ready, "Authenticated with Archipelago."), 1u);

  // Each entry is item, location, player and flags. In Archipelago's item flags 1 is progression,
  // 2 is useful and 4 is trap, so the second item's 6 carries both useful and trap; the comparison
  // below expects it to show as Useful.
  live.room.give_items({{77, 5, 1, 1}, {78, 6, 1, 6}});
  GuiSnapshot delivered =
      live.tick_until([](const GuiSnapshot& s) { return s.ledger.delivered == 2; });
  EXPECT_EQ(delivered.receive_cursor, 1u);  // the last entry's index, not the count
  EXPECT_EQ(delivered.delivery, DeliveryReadiness::Ready);
  // Text and class are collected as pairs, in log order, so that one comparison covers the
  // wording, the class and the order of the two entries.
  std::vector<std::pair<std::string, std::optional<ItemClass>>> received;
  for (const ActivityEntry& entry : delivered.activity) {
    if (entry.kind == ActivityKind::ReceivedItem)
      received.emplace_back(entry.text, entry.item_class);
  }
  EXPECT_EQ(received, (std::vector<std::pair<std::string, std::optional<ItemClass>>>{
                          {"#0 Sword from Player1", ItemClass::Progression},
                          {"#1 Shield from Player1", ItemClass::Useful}}));
  EXPECT_EQ(count_text(delivered, item_key(0) + ": Applied"), 1u);
  EXPECT_EQ(count_text(delivered, item_key(1) + ": Applied"), 1u);

  // Every later step finds the permanent effects held: logged once each, then never again.
  GuiSnapshot held = live.tick_until([](const GuiSnapshot& s) {
    return count_text(s, item_key(0) + ": AlreadySatisfied") == 1 &&
           count_text(s, item_key(1) + ": AlreadySatisfied") == 1;
  });
  // Each of these ticks finds the same two effects held again, so a line written per step instead
  // of per change would push the counts below above 1.
  for (int i = 0; i < 5; ++i) held = live.tick();
  EXPECT_EQ(count_text(held, item_key(0) + ": AlreadySatisfied"), 1u);
  EXPECT_EQ(count_text(held, item_key(0) + ": Applied"), 1u);
  // The ledger reads queued, delivered, an optional value that is absent here, then parked: both
  // items are delivered and nothing is left over.
  EXPECT_EQ(held.ledger, (DeliveryLedger{0, 2, std::nullopt, 0}));
}

// Real servers can put several ReceivedItems into one frame, or the client can read several
// frames in one poll; the history then holds every batch when the first one is logged.
TEST(ClientWorkerTest, LogsEachItemOnceWhenSeveralBatchesArriveInOneStep) {
  LiveWorker live;
  // The room has given no items up to here, so the hand-written packets below can start their
  // numbering at index 0.
  live.tick_until_delivering();
  // One text frame carries two packets. The first has one item at index 0, so the second must
  // start at index 1; its two items become entries 1 and 2, which makes three deliveries in all.
  live.server.send_text(
      R"([{"cmd":"ReceivedItems","index":0,"items":[)"
      R"({"item":77,"location":5,"player":1,"flags":1,"class":"NetworkItem"}]},)"
      R"({"cmd":"ReceivedItems","index":1,"items":[)"
      R"({"item":78,"location":6,"player":1,"flags":2,"class":"NetworkItem"},)"
      R"({"item":77,"location":-1,"player":0,"flags":0,"class":"NetworkItem"}]}])");
  // Ticking starts only after the whole frame has been sent, so both batches can be met in one
  // step, which is the situation under test.
  ASSERT_TRUE(live.server.wait_until_sent());
  GuiSnapshot delivered =
      live.tick_until([](const GuiSnapshot& s) { return s.ledger.delivered == 3; });
  // Items are told apart by their index, not their id: item 77 comes twice and is logged both as
  // #0 and as #2. The last entry names player 0, which is shown as Archipelago.
  EXPECT_EQ(activity_texts(delivered, ActivityKind::ReceivedItem),
            (std::vector<std::string>{"#0 Sword from Player1", "#1 Shield from Player1",
                                      "#2 Sword from Archipelago"}));
}

TEST(ClientWorkerTest, ShowsALocationTheGameCheckedOnceTheServerHoldsIt) {
  LiveWorker live;
  live.tick_until_delivering();
  // Only the game is told of the check, not the test server. The move from 1 of 2 to 2 of 2
  // therefore has to come about through the worker's own steps.
  live.game->set_checked_locations(kestrune_client_core::LocationSet{5});
  GuiSnapshot checked = live.tick_until([](const GuiSnapshot& s) {
    return s.locations == CheckCounts{2, 2};
  });
  EXPECT_TRUE(checked.unchecked_locations.empty());
  // The full list is compared, so this also shows that the first connection left no entry of this
  // kind, although it brought one checked location with it.
  EXPECT_EQ(activity_texts(checked, ActivityKind::LocationCheck),
            std::vector<std::string>{"Server session/check state updated."});
}

// Each case changes one thing about a game that is already delivering, then compares what the
// snapshot shows. The goal is known only while gameplay is ready, so the first two cases expect
// none at all, not "In progress".
TEST(ClientWorkerTest, ShowsTheGamesReadinessAndGoal) {
  struct Case {
    const char* name;
    std::function<void(test_support::TestGameAdapter&)> arrange;
    DeliveryReadiness delivery;
    std::optional<std::string> detail;
    bool gameplay_ready;
    std::optional<std::string> goal;
  };
  const std::vector<Case> cases = {
      {"not ready", [](auto& g) { g.set_readiness(GameReadiness::not_ready("loading save")); },
       DeliveryReadiness::WaitingForGameplay, "loading save", false, std::nullopt},
      {"unreadable snapshot",
       [](auto& g) {
         // The error stands in place of the identity, so the worker gets a failed read instead of
         // a different session; its text must reach the delivery detail unchanged.
         g.set_reported_identity(tide_link::Result<kestrune_client_core::SessionIdentity>(
             tide_link::Err("snapshot.json: truncated")));
       },
       DeliveryReadiness::Blocked, "snapshot.json: truncated", false, std::nullopt},
      {"goal reached", [](auto& g) { g.set_goal(true); }, DeliveryReadiness::Ready, std::nullopt,
       true, "Complete"},
      {"goal open", [](auto& g) { g.set_goal(false); }, DeliveryReadiness::Ready, std::nullopt,
       true, "In progress"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new worker for every case, so that neither the game's settings nor the log of one case can
    // leak into the next.
    LiveWorker live;
    live.tick_until_delivering();
    c.arrange(*live.game);
    // Both values are needed to recognise the new state. For "goal reached" the delivery is Ready
    // before and after, and only the goal tells the two apart.
    GuiSnapshot shown = live.tick_until(
        [&](const GuiSnapshot& s) { return s.delivery == c.delivery && s.goal == c.goal; });
    // Even the unreadable snapshot leaves the process Attached: the game is there, only delivery
    // is held up.
    EXPECT_EQ(shown.process, ProcessState::Attached);
    EXPECT_EQ(shown.delivery_detail, c.detail);
    EXPECT_EQ(shown.gameplay_ready, c.gameplay_ready);
    if (c.detail) {
      EXPECT_EQ(count_text(shown, *c.detail), 0u) << "shown, not logged";
    }
  }
}

// The same failure is met over many steps, then goes away, then comes back. The log should gain
// one line per stretch of failing steps, so two in the end.
TEST(ClientWorkerTest, LogsEachDistinctPauseOnce) {
  LiveWorker live;
  live.tick_until_delivering();
  const std::string failure = "mapping table unavailable";
  live.game->set_mapping_rule(
      [&](const kestrune_client_core::HistoryItem&)
          -> tide_link::Result<std::optional<kestrune_client_core::ItemMapping>> {
        // An error, not an empty optional: the mapping itself failed, and the worker has to pause
        // on the item.
        return tide_link::Err(failure);
      });
  live.room.give_items({{77, 5, 1, 0}});
  // The shown text puts the item's index before the rule's own error: "received item 0: mapping
  // table unavailable".
  const std::string pause = "received item 0: " + failure;
  GuiSnapshot paused = live.tick_until([&](const GuiSnapshot& s) {
    return s.delivery == DeliveryReadiness::Blocked && s.delivery_detail == pause;
  });
  for (int i = 0; i < 9; ++i) paused = live.tick();
  EXPECT_EQ(paused.delivery, DeliveryReadiness::Blocked);
  EXPECT_EQ(paused.ap, ConnectionState::Authenticated);
  // The connection stays up during this pause, but the process goes back to Waiting, unlike the
  // Blocked state of an unreadable game snapshot, which stays Attached.
  EXPECT_EQ(paused.process, ProcessState::Waiting);
  EXPECT_EQ(count_text(paused, pause), 1u);
  // The pause is still the newest entry after nine more ticks, so those ticks logged nothing else
  // either.
  EXPECT_EQ(paused.activity.newest().kind, ActivityKind::Error);

  // A step that does not pause in between makes the same pause count again.
  live.game->set_mapping_rule([](const kestrune_client_core::HistoryItem& item) {
    return tide_link::Result<std::optional<kestrune_client_core::ItemMapping>>(
        test_support::TestGameAdapter::default_mapping(item.item_id));
  });
  // This wait is essential. If the failing rule were put back before any tick had run, the worker
  // would have seen one unbroken pause and the count would stay at 1.
  live.tick_until([](const GuiSnapshot& s) { return s.delivery != DeliveryReadiness::Blocked; });
  live.game->set_mapping_rule(
      [&](const kestrune_client_core::HistoryItem&)
          -> tide_link::Result<std::optional<kestrune_client_core::ItemMapping>> {
        return tide_link::Err(failure);
      });
  // No new item is given: the one already in the history is enough to make the failing rule pause
  // the worker again.
  GuiSnapshot again = live.tick_until(
      [&](const GuiSnapshot& s) { return s.delivery == DeliveryReadiness::Blocked; });
  EXPECT_EQ(count_text(again, pause), 2u);
}

TEST(ClientWorkerTest, ShowsAParkedDeliveryAndRetriesItWhenConfirmed) {
  LiveWorker live;
  live.tick_until_delivering();
  // Scripted before the item is given, so that its first delivery gets this answer. The script
  // holds one answer, and the delivery after the retry goes through as Applied.
  live.game->script_outcome(EffectOutcome::uncertain("game closed mid-delivery"));
  live.room.give_items({{77, 5, 1, 0}});
  GuiSnapshot parked = live.tick_until([](const GuiSnapshot& s) { return s.ledger.parked == 1; });
  EXPECT_EQ(parked.delivery, DeliveryReadiness::Parked);
  ASSERT_EQ(parked.blocked.size(), 1u);
  EXPECT_EQ(parked.blocked[0].index, 0u);
  EXPECT_EQ(parked.blocked[0].item_name, item_key(0));
  // The reason is the outcome as it is logged, with the text in quotes, then a colon and the plain
  // text once more.
  EXPECT_EQ(parked.blocked[0].reason,
            "Uncertain(\"game closed mid-delivery\"): game closed mid-delivery");
  EXPECT_EQ(count_text(parked, item_key(0) + ": Uncertain(\"game closed mid-delivery\")"), 1u);

  // Tabs and repeated spaces between the words and a leading "+" on the index are accepted.
  EXPECT_EQ(live.command(GuiCommand::Text{"  retry\t+0   CONFIRM"}), std::nullopt);
  // Read without a tick in between: the command writes its log entry itself, and it does not wait
  // for the next step.
  EXPECT_EQ(live.worker->snapshot().activity.newest().text, "Action accepted.");
  GuiSnapshot retried =
      live.tick_until([](const GuiSnapshot& s) { return s.ledger.delivered == 1; });
  EXPECT_EQ(retried.delivery, DeliveryReadiness::Ready);
  EXPECT_TRUE(retried.blocked.empty());
  EXPECT_EQ(count_text(retried, item_key(0) + ": Applied"), 1u);

  // A record that is not parked: the runner's text, logged as a refusal.
  auto refusal = live.command(GuiCommand::RetryParked{0});
  ASSERT_TRUE(refusal);
  // Effect 0 has just been delivered, so there is nothing parked under that index and the retry
  // has to be turned down.
  EXPECT_EQ(*refusal, "effect " + item_key(0) + " is not parked");
  EXPECT_EQ(live.worker->snapshot().activity.newest().text, "Action refused: " + *refusal);
  EXPECT_EQ(live.worker->snapshot().activity.newest().kind, ActivityKind::Error);
}

// A record the game cannot settle stays queued and shows as one line of the activity log,
// however many steps meet it; the game itself stays ready. docs/bridge.md tells a game side so.
TEST(ClientWorkerTest, AnEffectHeldBackIsLoggedOnceAndStaysQueued) {
  struct Case {
    const char* name;
    std::function<void(test_support::TestGameAdapter&)> arrange;
    std::string line;
    bool delivered_again;  // whether each step sends it to the game once more
  };
  const std::vector<Case> cases = {
      {"a receipt the client does not trust",
       [](auto& g) { g.set_is_applied_failure("receipt payload mismatch"); },
       item_key(0) + ": NotReady(\"receipt payload mismatch\")", false},
      {"a delivery answered NotReady",
       [](auto& g) {
         // Each delivery uses up one scripted answer. A hundred is far more than the ticks below
         // need; if the script ran out, the item could be applied and would no longer stay queued.
         for (int i = 0; i < 100; ++i) g.script_outcome(EffectOutcome::not_ready("inventory full"));
       },
       item_key(0) + ": NotReady(\"inventory full\")", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveWorker live;
    live.tick_until_delivering();
    c.arrange(*live.game);
    live.room.give_items({{77, 5, 1, 0}});
    GuiSnapshot held =
        live.tick_until([&](const GuiSnapshot& s) { return count_text(s, c.line) == 1; });
    // Counted only once the line has been logged, so that the comparison below measures just the
    // ten ticks that follow.
    const std::size_t deliveries = live.game->deliver_calls();
    for (int i = 0; i < 10; ++i) held = live.tick();
    EXPECT_EQ(count_text(held, c.line), 1u);
    // Queued 1, delivered 0 and parked 0: an effect held back waits for a later step and needs no
    // retry by the person.
    EXPECT_EQ(held.ledger, (DeliveryLedger{1, 0, std::nullopt, 0}));
    EXPECT_EQ(held.delivery, DeliveryReadiness::Ready);
    EXPECT_EQ(held.delivery_detail, std::nullopt);
    EXPECT_TRUE(held.blocked.empty());
    if (c.delivered_again) {
      EXPECT_GE(live.game->deliver_calls(), deliveries + 10);
    } else {
      // Compared with zero and not with the earlier count: when the receipt check fails, the
      // effect is never handed to the game, not even the first time.
      EXPECT_EQ(live.game->deliver_calls(), 0u);
    }
  }
}

TEST(ClientWorkerTest, DisconnectPausesAndReconnectLogsTheHistoryAgain) {
  auto script = archipelago_scripted_room::one_player_room();
  // The item belongs to the room from the start, so every connection brings it again. That is what
  // makes its line appear a second time after the reconnect.
  script.slots[0].items = {{77, 5, 1, 0}};
  LiveWorker live(script);
  live.tick_until([](const GuiSnapshot& s) { return s.ledger.delivered == 1; });

  EXPECT_EQ(live.command(GuiCommand::Disconnect{}), std::nullopt);
  EXPECT_TRUE(live.worker->paused());
  GuiSnapshot disconnected = live.tick();
  EXPECT_EQ(disconnected.ap, ConnectionState::Disconnected);
  EXPECT_EQ(disconnected.delivery, DeliveryReadiness::NotArmed);
  EXPECT_EQ(disconnected.process, ProcessState::Waiting);
  // The counts go away with the session, whereas the seed and the ledger below outlast it.
  EXPECT_FALSE(disconnected.locations);
  EXPECT_EQ(disconnected.seed, "scripted-seed");  // the bound journal stays
  EXPECT_EQ(disconnected.ledger.delivered, 1u);

  EXPECT_EQ(live.command(GuiCommand::Text{"reconnect"}), std::nullopt);
  EXPECT_FALSE(live.worker->paused());
  // Being authenticated is not enough to stop on, since the items may arrive in a later step; the
  // second "#0" line shows that the history has been read again.
  GuiSnapshot back = live.tick_until([](const GuiSnapshot& s) {
    return s.ap == ConnectionState::Authenticated && count_text(s, "#0 Sword from Player1") == 2;
  });
  // One for the disconnect and one for the reconnect. The worker was never rebuilt, so the log
  // still holds both.
  EXPECT_EQ(count_text(back, "Action accepted."), 2u);
  EXPECT_EQ(count_text(back, "Authenticated with Archipelago."), 2u);
}

TEST(ClientWorkerTest, ConnectToReplacesTheSlotAndConnectsAgain) {
  auto script = archipelago_scripted_room::one_player_room();
  // The second slot starts as a copy of the first, so the two differ only in the number and name
  // set below.
  script.slots.push_back(script.slots[0]);
  script.slots[1].slot = 2;
  script.slots[1].name = "Player2";
  LiveWorker live(script);
  live.tick_until_delivering();
  ASSERT_EQ(live.command(GuiCommand::Disconnect{}), std::nullopt);
  live.tick();

  EXPECT_EQ(live.command(GuiCommand::ConnectTo{live.server.url(), "Player2", "secret"}),
            std::nullopt);
  // Connecting to a new target also lifts the pause that the disconnect set; no separate reconnect
  // is needed.
  EXPECT_FALSE(live.worker->paused());
  EXPECT_EQ(live.worker->runner().config().password, "secret");
  // Checked from both ends: the worker reports a session, and the room confirms that it belongs to
  // slot 2 and not to the earlier player.
  GuiSnapshot shown = live.tick_until([&](const GuiSnapshot& s) {
    return s.ap == ConnectionState::Authenticated && live.room.connected_slot() == 2u;
  });
  EXPECT_EQ(shown.slot, "Player2");
  EXPECT_EQ(shown.server, live.server.url());
  const auto connects = live.room.connect_packets();
  ASSERT_FALSE(connects.empty());
  // The last packet is the one to read, as the first connection, made as Player1, sent its own.
  const tide_link::JsonValue* password = connects.back().find("password");
  ASSERT_TRUE(password && password->if_string());
  EXPECT_EQ(*password->if_string(), "secret");
}

// A connection that fails alike on every attempt, 2 s apart: the worker logs the handle's full
// error once, never the event's stand-in, shows it while not connected, and logs it again only
// when it changes or after the user asked for a new connection.
TEST(ClientWorkerTest, LogsEachConnectionErrorInFullOnceAndShowsItWhileNotConnected) {
  using namespace std::chrono_literals;
  using SessionState = kestrune_client_core::ConnectionState;
  auto script = archipelago_scripted_room::one_player_room();
  script.password = "swordfish";
  LiveWorker live(script,
                  [](kestrune_client_core::RunnerConfig& config) { config.password = "wrong"; });
  const std::string placeholder = "a full error is available elsewhere";
  const std::string refused = "Archipelago refused connection: invalid or missing password";
  // 111 is the number Linux gives to a refused connection, so this expected text is tied to that
  // platform.
  const std::string closed = "Connection refused (os error 111)";
  // Looks the client up anew on each call, because the runner replaces it with every attempt and a
  // kept reference would go on pointing at the old one.
  auto client_state = [&] { return live.worker->runner().client().state(); };
  // The next attempt after the reconnect delay, ticked until it has failed (a refused port may
  // fail within the tick that opens it, so the attempt is told by its new connection).
  auto fail_again = [&] {
    const auto* before = &live.worker->runner().client();
    live.skip_ahead(2s);
    return live.tick_until([&](const GuiSnapshot&) {
      // Both parts are needed: right after the delay the old client is still there and already
      // Disconnected, so the state alone would end the wait before a new attempt was made.
      return &live.worker->runner().client() != before &&
             client_state() == SessionState::Disconnected;
    });
  };

  GuiSnapshot shown =
      live.tick_until([](const GuiSnapshot& s) { return s.connection_error.has_value(); });
  EXPECT_EQ(shown.connection_error, refused);
  // A refused password does not stop the worker: it keeps trying and shows Connecting beside the
  // error.
  EXPECT_EQ(shown.ap, ConnectionState::Connecting);
  for (int attempt = 0; attempt < 2; ++attempt) shown = fail_again();
  // The first attempt plus the two repeats. All three reached the room and were refused, yet the
  // log below holds a single error.
  EXPECT_EQ(live.room.connect_packets().size(), 3u);
  EXPECT_EQ(shown.connection_error, refused);
  EXPECT_EQ(activity_texts(shown, ActivityKind::Error), std::vector<std::string>{refused});
  EXPECT_EQ(count_text(shown, placeholder), 0u);

  // Another error is logged at once; the new connection never shows the old one (a refused
  // port may already have failed within the first tick).
  ASSERT_EQ(live.command(GuiCommand::ConnectTo{"ws://127.0.0.1:1", "Player1", std::nullopt}),
            std::nullopt);
  // An absent error and the new one are both fine here; only the old text would be wrong, since it
  // belongs to the connection just given up.
  EXPECT_NE(live.tick().connection_error.value_or(""), refused);
  shown = live.tick_until([&](const GuiSnapshot& s) { return s.connection_error.has_value(); });
  EXPECT_EQ(shown.connection_error, closed);
  shown = fail_again();
  // The closed port has failed at least twice by now and still adds one entry, after the earlier
  // refusal.
  EXPECT_EQ(activity_texts(shown, ActivityKind::Error),
            (std::vector<std::string>{refused, closed}));

  // Asking again for the same connection logs its failure again.
  ASSERT_EQ(live.command(GuiCommand::Text{"reconnect"}), std::nullopt);
  shown = live.tick_until([&](const GuiSnapshot& s) { return s.connection_error.has_value(); });
  EXPECT_EQ(count_text(shown, closed), 2u);
  // The commas on both sides pin the text down as a complete member in the middle of the object,
  // not as part of the activity log, which holds the same words.
  EXPECT_NE(gui_snapshot_json(shown).find(",\"connection_error\":\"" + closed + "\","),
            std::string::npos);

  // Connected: nothing shown, and the JSON line has no such member.
  ASSERT_EQ(live.command(GuiCommand::ConnectTo{live.server.url(), "Player1", "swordfish"}),
            std::nullopt);
  shown =
      live.tick_until([](const GuiSnapshot& s) { return s.ap == ConnectionState::Authenticated; });
  EXPECT_FALSE(shown.connection_error);
  EXPECT_EQ(gui_snapshot_json(shown).find("connection_error"), std::string::npos);
  EXPECT_EQ(count_text(shown, placeholder), 0u);
}

}  // namespace
}  // namespace kestrune_client
