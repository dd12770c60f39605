/*
 * Compares the JSON text written for a GuiSnapshot, and for a single activity entry, with expected
 * strings, so key order, spacing and the form of numbers are checked along with the values. Two
 * tests compare a whole document, one from an initial snapshot and one from full_snapshot; the
 * narrower ones set a few fields and look for the piece of text that depends on them.
 * gui_snapshot_json returns a new string, while write_gui_snapshot_json appends to a string the
 * caller owns. Adding, renaming or moving a key therefore means changing the expected text here as
 * well.
 */
#include "kestrune_client/gui_snapshot_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrune_client/activity_json.h"
#include "kestrune_client/activity_log.h"
#include "kestrune_client/gui_snapshot.h"

namespace kestrune_client {
namespace {

// Absent values are written as null and empty lists as [], so nearly every key is present even
// before anything has happened. The exceptions are observer_only and connection_error: neither key
// appears here, though both appear in EveryFieldInOrder. A reader of this JSON has to accept a
// document without those two keys.
TEST(GuiSnapshotJson, InitialSnapshot) {
  EXPECT_EQ(gui_snapshot_json(GuiSnapshot{}),
            R"({"revision":0,"process":"Waiting","ap":"Disconnected","delivery":"NotArmed",)"
            R"("delivery_detail":null,"server":null,"slot":null,"seed":null,"version":null,)"
            R"("goal":null,"go_mode":null,"victory":null,"locations":null,)"
            R"("unchecked_locations":[],"tracker":null,"game_pid":null,"tracker_only":false,)"
            R"("ledger":{"queued":0,"delivered":0,"storage_routed":null,"parked":0},)"
            R"("blocked":[],"save_identity":null,"gameplay_ready":false,)"
            R"("receive_cursor":null,"activity":[],"stale":false})");
}

// Every field filled, so every key, nested record and list is written once.
GuiSnapshot full_snapshot() {
  GuiSnapshot s;
  // The largest 64-bit value, which must come out digit for digit. Passing it through a double on
  // the way would round it up to 18446744073709551616 and fail the comparison.
  s.revision = 18446744073709551615u;
  s.process = ProcessState::Lost;
  s.ap = ConnectionState::Reconnecting;
  s.delivery = DeliveryReadiness::CommandPending;
  s.delivery_detail = "waiting";
  s.server = "wss://archipelago.gg:38281";
  s.slot = "Ann";
  s.seed = "S1";
  s.version = "Kestrune 0.1.0 · Zolvin 2";
  s.goal = "In progress";
  s.go_mode = false;
  // The seven counts differ from one another, so two of them swapped in the writer would show up
  // in the expected text.
  s.victory = VictoryReport{"Beat Vantle", 1700000000000, 3600, 10, 20, 5, 6, 7, 8};
  // The checked count is 2^32 - 1, far above the total of 9. Both numbers are written as they
  // stand; the writer neither compares nor limits them.
  s.locations = CheckCounts{4294967295u, 9};
  s.unchecked_locations = {{"Mossy Ledge", std::nullopt}, {"Deep Vault", "Caves"}};
  // The two regions complement each other: Caves has an in_logic entry and a needs text but no
  // quest, Shore has quests but neither of the others. Together they show each list both filled
  // and empty, and needs both as text and as null.
  s.tracker = TrackerView{{TrackerRegion{"Caves", 1, 2, {"Deep Vault"}, {}, "Lamp"},
                           TrackerRegion{"Shore", 0, 0, {}, {"Fetch", "Carry"}, std::nullopt}},
                          {"Lamp is in Caves"},
                          3,
                          HintOffer::exhausted("https://example.org/report")};
  s.game_pid = 4242;
  s.tracker_only = true;
  s.observer_only = true;
  s.ledger = DeliveryLedger{1, 2, 3, 4};
  s.blocked = {{12, "received:00000000000000000012", "Uncertain: lost"}};
  s.save_identity = "save-1";
  s.gameplay_ready = true;
  s.receive_cursor = 12;
  s.connection_error = "Connection refused";
  // The sequence numbers 7 and 8 are given here and must reach the JSON unchanged, oldest entry
  // first. One entry has an item class and the other has none, which covers both forms of
  // item_class.
  push_activity(s.activity,
                {7, ActivityKind::ReceivedItem, "#12 Lamp from Bo", 1700000000123, ItemClass::Trap},
                kActivityCapacity);
  push_activity(s.activity, {8, ActivityKind::Hint, "h", 0, std::nullopt}, kActivityCapacity);
  s.stale = true;
  return s;
}

// Shows where the two optional keys go: observer_only between tracker_only and ledger,
// connection_error between receive_cursor and activity. An exhausted hint offer is written as an
// object holding its report_url, unlike the plain string used for an available one.
TEST(GuiSnapshotJson, EveryFieldInOrder) {
  EXPECT_EQ(
      gui_snapshot_json(full_snapshot()),
      R"({"revision":18446744073709551615,"process":"Lost","ap":"Reconnecting",)"
      R"("delivery":"CommandPending","delivery_detail":"waiting",)"
      R"("server":"wss://archipelago.gg:38281","slot":"Ann","seed":"S1",)"
      R"("version":"Kestrune 0.1.0 · Zolvin 2","goal":"In progress","go_mode":false,)"
      R"("victory":{"goal":"Beat Vantle","completed_at_ms":1700000000000,)"
      R"("elapsed_seconds":3600,"checks_completed":10,"checks_total":20,"received_items":5,)"
      R"("sent_items":6,"deaths":7,"death_links":8},)"
      R"("locations":{"checked":4294967295,"total":9},)"
      R"("unchecked_locations":[{"name":"Mossy Ledge","region":null},)"
      R"({"name":"Deep Vault","region":"Caves"}],)"
      R"("tracker":{"regions":[{"name":"Caves","checked":1,"total":2,"in_logic":["Deep Vault"],)"
      R"("quest":[],"needs":"Lamp"},{"name":"Shore","checked":0,"total":0,"in_logic":[],)"
      R"("quest":["Fetch","Carry"],"needs":null}],"hints":["Lamp is in Caves"],"hints_used":3,)"
      R"("hint_offer":{"Exhausted":{"report_url":"https://example.org/report"}}},)"
      R"("game_pid":4242,"tracker_only":true,"observer_only":true,)"
      R"("ledger":{"queued":1,"delivered":2,"storage_routed":3,"parked":4},)"
      R"("blocked":[{"index":12,"item_name":"received:00000000000000000012",)"
      R"("reason":"Uncertain: lost"}],"save_identity":"save-1","gameplay_ready":true,)"
      R"("receive_cursor":12,"connection_error":"Connection refused",)"
      R"("activity":[{"sequence":7,"kind":"ReceivedItem",)"
      R"("text":"#12 Lamp from Bo","timestamp_ms":1700000000123,"item_class":"Trap"},)"
      R"({"sequence":8,"kind":"Hint","text":"h","timestamp_ms":0,"item_class":null}],)"
      R"("stale":true})");
}

// Inside a victory record an absent count keeps its key and is written as null; it is not left
// out. The searched text runs through the closing brace and the comma after it, so an extra key
// after death_links would fail too.
TEST(GuiSnapshotJson, VictoryWithAbsentCountsWritesNull) {
  GuiSnapshot s;
  s.victory = VictoryReport{"g",          5,
                            std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt,
                            std::nullopt};
  const std::string json = gui_snapshot_json(s);
  EXPECT_NE(json.find(R"("victory":{"goal":"g","completed_at_ms":5,"elapsed_seconds":null,)"
                      R"("checks_completed":null,"checks_total":null,"received_items":null,)"
                      R"("sent_items":null,"deaths":null,"death_links":null},)"),
            std::string::npos)
      << json;
}

// Covers the two forms of hint_offer that full_snapshot does not: the bare string "Available" and
// null. Each expected text ends with the brace that closes the tracker object, which also fixes
// hint_offer as its last key.
TEST(GuiSnapshotJson, HintOfferAvailableAndAbsent) {
  struct Case {
    std::optional<HintOffer> offer;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {HintOffer::available(), R"("hint_offer":"Available"})"},
      {std::nullopt, R"("hint_offer":null})"},
  };
  for (const auto& c : cases) {
    GuiSnapshot s;
    s.tracker = TrackerView{{}, {}, std::nullopt, c.offer};
    const std::string json = gui_snapshot_json(s);
    EXPECT_NE(json.find(R"("tracker":{"regions":[],"hints":[],"hints_used":null,)" + c.expected),
              std::string::npos)
        << json;
  }
}

TEST(GuiSnapshotJson, TextEscaping) {
  struct Case {
    std::string text;
    std::string written;
  };
  // The raw strings hold the escapes as they appear in the JSON, so \n there is a backslash and an
  // n. The last input needs its explicit length of 4, because it starts with a NUL byte and would
  // otherwise be read as an empty string.
  const std::vector<Case> cases = {
      {"two\nlines", R"("two\nlines")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"Fäule über Ødland", "\"Fäule über Ødland\""},
      {"back\\slash/solidus", R"("back\\slash/solidus")"},
      {"\b\f\r\t", R"("\b\f\r\t")"},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
  };
  for (const auto& c : cases) {
    GuiSnapshot s;
    // The same text goes into a field of the snapshot and into an activity entry, so both places
    // must escape alike.
    s.delivery_detail = c.text;
    push_activity(s.activity, {1, ActivityKind::Message, c.text, 0, std::nullopt},
                  kActivityCapacity);
    const std::string json = gui_snapshot_json(s);
    // The comma after the value marks its end, so leftover characters before the next key would
    // fail the search.
    EXPECT_NE(json.find("\"delivery_detail\":" + c.written + ","), std::string::npos) << json;
    EXPECT_NE(json.find("\"text\":" + c.written + ","), std::string::npos) << json;
  }
}

// Text already in the buffer must survive: "tick " stays in front, and the JSON follows it without
// a separator.
TEST(GuiSnapshotJson, AppendsToTheCallersBuffer) {
  std::string out = "tick ";
  write_gui_snapshot_json(out, GuiSnapshot{});
  EXPECT_EQ(out, "tick " + gui_snapshot_json(GuiSnapshot{}));
}

// The names are spelled out as literals, so renaming an enumerator in the code does not silently
// change the JSON. The item class is null throughout the first loop and the kind stays
// ReceivedItem in the second, so one name varies at a time.
TEST(ActivityEntryJson, EveryKindAndItemClassByName) {
  const std::vector<std::pair<ActivityKind, std::string>> kinds = {
      {ActivityKind::Message, "Message"},
      {ActivityKind::Command, "Command"},
      {ActivityKind::CommandResult, "CommandResult"},
      {ActivityKind::LocationCheck, "LocationCheck"},
      {ActivityKind::ReceivedItem, "ReceivedItem"},
      {ActivityKind::StorageDelivery, "StorageDelivery"},
      {ActivityKind::ParkedDelivery, "ParkedDelivery"},
      {ActivityKind::Error, "Error"},
      {ActivityKind::Hint, "Hint"},
  };
  for (const auto& [kind, name] : kinds) {
    std::string out;
    write_activity_entry_json(out, {1, kind, "t", 2, std::nullopt});
    EXPECT_EQ(out, R"({"sequence":1,"kind":")" + name +
                       R"(","text":"t","timestamp_ms":2,"item_class":null})");
  }
  const std::vector<std::pair<ItemClass, std::string>> classes = {
      {ItemClass::Progression, "Progression"},
      {ItemClass::Useful, "Useful"},
      {ItemClass::Trap, "Trap"},
      {ItemClass::Filler, "Filler"},
  };
  for (const auto& [item_class, name] : classes) {
    std::string out;
    write_activity_entry_json(out, {1, ActivityKind::ReceivedItem, "t", 2, item_class});
    EXPECT_EQ(out, R"({"sequence":1,"kind":"ReceivedItem","text":"t","timestamp_ms":2,)"
                   R"("item_class":")" +
                       name + R"("})");
  }
}

// Sets one enumeration at a time and leaves the other two at their initial values. This relies on
// revision, process, ap and delivery being the first four keys, since each expected prefix starts
// at the opening brace and stops after the value under test.
TEST(GuiSnapshotJson, EnumerationNames) {
  struct Case {
    GuiSnapshot snapshot;
    std::string prefix;
  };
  std::vector<Case> cases;
  const std::vector<std::pair<ProcessState, std::string>> processes = {
      {ProcessState::Waiting, "Waiting"},
      {ProcessState::Attaching, "Attaching"},
      {ProcessState::Attached, "Attached"},
      {ProcessState::Lost, "Lost"}};
  for (const auto& [process, name] : processes) {
    GuiSnapshot s;
    s.process = process;
    cases.push_back({s, R"({"revision":0,"process":")" + name + R"(","ap":"Disconnected",)"});
  }
  const std::vector<std::pair<ConnectionState, std::string>> connections = {
      {ConnectionState::Disconnected, "Disconnected"},
      {ConnectionState::Connecting, "Connecting"},
      {ConnectionState::Authenticated, "Authenticated"},
      {ConnectionState::Reconnecting, "Reconnecting"}};
  for (const auto& [ap, name] : connections) {
    GuiSnapshot s;
    s.ap = ap;
    cases.push_back({s, R"({"revision":0,"process":"Waiting","ap":")" + name + R"(",)"});
  }
  const std::vector<std::pair<DeliveryReadiness, std::string>> readiness = {
      {DeliveryReadiness::NotArmed, "NotArmed"},
      {DeliveryReadiness::WaitingForGameplay, "WaitingForGameplay"},
      {DeliveryReadiness::InitializingInventory, "InitializingInventory"},
      {DeliveryReadiness::Ready, "Ready"},
      {DeliveryReadiness::CommandPending, "CommandPending"},
      {DeliveryReadiness::Blocked, "Blocked"},
      {DeliveryReadiness::Parked, "Parked"}};
  for (const auto& [delivery, name] : readiness) {
    GuiSnapshot s;
    s.delivery = delivery;
    cases.push_back({s, R"({"revision":0,"process":"Waiting","ap":"Disconnected","delivery":")" +
                            name + R"(",)"});
  }
  for (const auto& c : cases) {
    const std::string json = gui_snapshot_json(c.snapshot);
    // Searching backwards from position 0 can only match at the very start, so this is a
    // starts-with check that never finds the prefix further on.
    EXPECT_EQ(json.rfind(c.prefix, 0), 0u) << json;
  }
}

}  // namespace
}  // namespace kestrune_client
