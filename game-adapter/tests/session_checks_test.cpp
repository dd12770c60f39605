// The server's side against the patch: the slot fields every slot data carries, the members that
// must mirror the patch, the buried treasures as sets, and the game, seed and slot before the
// game is paired.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game_adapter/game_adapter.h"
#include "game_adapter/slot_data_checks.h"
#include "support/prepared_run_fixture.h"
#include "tide_link/json/json_reader.h"

namespace game_adapter {
namespace {

using game_adapter_test::slot_data_for;
using game_adapter_test::valid_patch;
using kestrune_client_core::ServerSlotIdentity;
using kestrune_client_core::SessionIdentity;
using tide_link::JsonArray;
using tide_link::JsonObject;
using tide_link::JsonValue;

// Opens the adapter over a freshly prepared run without a game beside it, since the checks here
// compare the server's data with the patch and need no running game.
class SessionChecksTest : public game_adapter_test::PreparedRunTest {
 protected:
  void SetUp() override {
    // Has to come first: it prepares the run and fills in the profile that the adapter is opened
    // from.
    PreparedRunTest::SetUp();
    auto opened = open_prepared_run(profile);
    ASSERT_TRUE(opened) << opened.error();
    adapter.emplace(std::move(*opened));
  }

  // Starts from slot data that agrees with the valid patch, so whatever a case changes is the only
  // difference the check can find.
  static JsonValue slot_data_with(const std::function<void(JsonObject&)>& mutate) {
    JsonValue slot_data = slot_data_for(valid_patch());
    mutate(*slot_data.if_object());
    return slot_data;
  }

  // Returns a reference into the given slot data, so edits through it change that object. The
  // member must be present and an array, because neither step is checked.
  static JsonArray& buried(JsonObject& slot_data) {
    return *slot_data.find("buried_treasure_locations")->if_array();
  }

  // The identity that matches the valid patch: game, seed name, team and slot, in that order. The
  // refused cases below each change one of these.
  const ServerSlotIdentity server{"Zolvin 2", "ZV2-7741-HOLLOW", 0, 3};
  // Empty until SetUp has opened the run, as the adapter comes out of a call that can fail.
  std::optional<GameAdapter> adapter;
};

TEST_F(SessionChecksTest, SlotDataMustBeAnObjectWithEverySlotField) {
  struct Case {
    const char* name;
    JsonValue slot_data;
    std::string expected;  // empty: accepted
  };
  // Keys beyond the slot fields are accepted, so a server may send more than the patch knows. What
  // is refused is a value that is no object, or one without a required field.
  const std::vector<Case> cases = {
      {"the server's slot data", slot_data_for(valid_patch()), ""},
      {"with keys of its own",
       slot_data_with([](JsonObject& s) { s.insert_or_assign("death_link", 1); }), ""},
      {"an array", JsonValue(JsonArray{}), "AP slot data must be an object"},
      {"null", JsonValue(), "AP slot data must be an object"},
      {"without debt", slot_data_with([](JsonObject& s) { s.erase("debt"); }),
       "missing original AP slot field \"debt\""},
      {"without the last field",
       slot_data_with([](JsonObject& s) { s.erase("buried_treasure_locations"); }),
       "missing original AP slot field \"buried_treasure_locations\""},
      {"two missing, the earlier in catalog order", slot_data_with([](JsonObject& s) {
         // Erased in the opposite order to the one reported, so the message must follow the
         // catalog's order and not the order of removal.
         s.erase("sublevels");
         s.erase("cave_keys");
       }),
       "missing original AP slot field \"cave_keys\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Looks only at which fields are there, so it takes the profile and the data without the
    // opened adapter. Their values are compared with the patch in the next test.
    auto valid = validate_slot_data(profile, c.slot_data);
    if (c.expected.empty()) {
      EXPECT_TRUE(valid) << valid.error();
    } else {
      ASSERT_FALSE(valid);
      EXPECT_EQ(valid.error(), c.expected);
    }
  }
}

TEST_F(SessionChecksTest, SlotDataMustAgreeWithThePatch) {
  const std::string buried_differs = "AP buried treasure locations differ from selected .apzol2";
  const std::string unsupported = "unsupported weapons_in_pool or invalid buried treasure mapping";
  struct Case {
    const char* name;
    std::function<void(JsonObject&)> mutate;
    std::string expected;  // empty: accepted
  };
  // The cases follow the order of the checks: missing fields first, then members that must equal
  // the patch, then the weapons setting and the shape of the treasure list, and last its entries.
  // Equality includes the JSON kind, so a debt of 10000.0 differs from 10000, and only the integer
  // 0 passes for weapons_in_pool.
  const std::vector<Case> cases = {
      {"as the patch has it", [](JsonObject&) {}, ""},
      {"missing a slot field first", [](JsonObject& s) { s.erase("debt"); },
       "missing original AP slot field \"debt\""},
      {"another debt", [](JsonObject& s) { s.insert_or_assign("debt", 9'999); },
       "AP slot debt differs from selected .apzol2"},
      {"debt as a float", [](JsonObject& s) { s.insert_or_assign("debt", 10'000.0); },
       "AP slot debt differs from selected .apzol2"},
      {"another cave_keys", [](JsonObject& s) { s.insert_or_assign("cave_keys", 1); },
       "AP slot cave_keys differs from selected .apzol2"},
      {"progressive_globes null",
       [](JsonObject& s) { s.insert_or_assign("progressive_globes", nullptr); },
       "AP slot progressive_globes differs from selected .apzol2"},
      {"a cave remapped",
       [](JsonObject& s) { s.find("caves")->if_object()->insert_or_assign("TB", JsonValue("MC")); },
       "AP slot caves differs from selected .apzol2"},
      {"onions moved", [](JsonObject& s) { s.insert_or_assign("onion_locations", JsonObject{}); },
       "AP slot onion_locations differs from selected .apzol2"},
      {"sublevels shuffled",
       [](JsonObject& s) {
         s.find("sublevels")->if_object()->insert_or_assign("TB", JsonArray{1, 0});
       },
       "AP slot sublevels differs from selected .apzol2"},
      {"two differ, the earlier named",
       [](JsonObject& s) {
         // Both members are spoiled, the later one first, so naming "caves" shows that the check
         // has an order of its own and stops at the first difference.
         s.insert_or_assign("sublevels", 0);
         s.insert_or_assign("caves", 0);
       },
       "AP slot caves differs from selected .apzol2"},
      {"weapons in the pool", [](JsonObject& s) { s.insert_or_assign("weapons_in_pool", 1); },
       unsupported},
      {"weapons_in_pool as a float",
       [](JsonObject& s) { s.insert_or_assign("weapons_in_pool", 0.0); }, unsupported},
      {"weapons_in_pool as text", [](JsonObject& s) { s.insert_or_assign("weapons_in_pool", "0"); },
       unsupported},
      {"buried treasures as an object",
       [](JsonObject& s) { s.insert_or_assign("buried_treasure_locations", JsonObject{}); },
       unsupported},
      {"an entry of three strings",
       [](JsonObject& s) {
         // The first two strings would make a plausible pair; the third makes the whole entry
         // malformed, and the check doesn't simply ignore it.
         buried(s).push_back(JsonArray{"Amber Key", "TB x", "extra"});
       },
       buried_differs},
      {"an entry that is no array", [](JsonObject& s) { buried(s).push_back("Amber Key"); },
       buried_differs},
      {"an entry missing", [](JsonObject& s) { buried(s).pop_back(); }, buried_differs},
      {"an entry added",
       [](JsonObject& s) {
         // Well formed, unlike the entries before it, so this one is refused because the patch has
         // no such pair. A repeat of an existing pair is accepted below, since the lists are
         // compared as sets.
         buried(s).push_back(JsonArray{"Amber Key", "nowhere"});
       },
       buried_differs},
      {"a treasure at another location",
       [](JsonObject& s) { (*buried(s).front().if_array())[1] = JsonValue("somewhere else"); },
       buried_differs},
      {"an entry listed twice", [](JsonObject& s) { buried(s).push_back(buried(s).front()); }, ""},
      {"entries in another order",
       [](JsonObject& s) { std::reverse(buried(s).begin(), buried(s).end()); }, ""},
  };
  // Reversing fewer than two entries changes nothing, and taking the front or removing the back of
  // an empty array is undefined behaviour.
  ASSERT_GE(buried(*slot_data_for(valid_patch()).if_object()).size(), 2u)
      << "the fixture must bury treasures for the set cases to mean anything";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One adapter serves all cases, which works because this check alone does not pair the game.
    auto checked = adapter->check_slot_data_against_patch(slot_data_with(c.mutate));
    if (c.expected.empty()) {
      EXPECT_TRUE(checked) << checked.error();
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), c.expected);
    }
  }
}

TEST_F(SessionChecksTest, MatchingSessionPairsTheGameWithTheSlotData) {
  // Team 4 in place of 0, everything else matching. The patch doesn't settle the team, so it must
  // be accepted and passed on into the session identity.
  const ServerSlotIdentity other_team{"Zolvin 2", "ZV2-7741-HOLLOW", 4, 3};
  auto paired = adapter->check_session_against_patch(other_team, slot_data_for(valid_patch()));
  ASSERT_TRUE(paired) << paired.error();
  // The first four values come from the server; the save name is the one the run was prepared
  // with.
  EXPECT_EQ(*paired, (SessionIdentity{"Zolvin 2", "ZV2-7741-HOLLOW", 4, 3, "save-brindle-1"}));

  // Read back from the bridge directory, because that file is how the slot data reaches the game,
  // in full and not just the members that were compared.
  auto session = tide_link::json_read_document(
      game_adapter_test::read_file(profile.bridge_dir / "session.json"));
  ASSERT_TRUE(session) << session.error().to_string();
  ASSERT_NE(session->find("slot_data"), nullptr);
  EXPECT_EQ(*session->find("slot_data"), slot_data_for(valid_patch()));
}

TEST_F(SessionChecksTest, AnotherGameSeedOrSlotIsRefusedBeforePairing) {
  const std::string differs = "AP game/seed/slot differs from selected .apzol2";
  struct Case {
    const char* name;
    ServerSlotIdentity server;
    JsonValue slot_data;
    std::string expected;
  };
  // The seed differs only in the case of its last letter, so names are compared exactly. In the
  // last case the identity matches and the slot data doesn't, which shows that both checks come
  // before pairing.
  const std::vector<Case> cases = {
      {"another game", {"Zolvin", "ZV2-7741-HOLLOW", 0, 3}, slot_data_for(valid_patch()), differs},
      {"another seed",
       {"Zolvin 2", "ZV2-7741-HOLLOw", 0, 3},
       slot_data_for(valid_patch()),
       differs},
      {"another slot",
       {"Zolvin 2", "ZV2-7741-HOLLOW", 0, 4},
       slot_data_for(valid_patch()),
       differs},
      {"slot data that differs", server,
       slot_data_with([](JsonObject& s) { s.insert_or_assign("debt", 1); }),
       "AP slot debt differs from selected .apzol2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto paired = adapter->check_session_against_patch(c.server, c.slot_data);
    ASSERT_FALSE(paired);
    EXPECT_EQ(paired.error(), c.expected);
    // Pairing would show in two places, the session file on disk and the client's session in
    // memory. Both must stay empty after every case, as the same adapter goes on to the next one.
    EXPECT_FALSE(std::filesystem::exists(profile.bridge_dir / "session.json"));
    EXPECT_FALSE(adapter->client.session().has_value());
  }
}

TEST(BuriedTreasurePair, OnlyAnArrayOfTwoStringsParses) {
  using Pair = std::optional<std::pair<std::string, std::string>>;
  struct Case {
    JsonValue value;
    Pair expected;
  };
  // Empty strings are still strings, so they parse: only the shape is judged, not whether the
  // treasure or the location exists. An object with one key is refused although it also holds two
  // strings.
  const std::vector<Case> cases = {
      {JsonArray{"Amber Key", "TB Dig"}, Pair({"Amber Key", "TB Dig"})},
      {JsonArray{"", ""}, Pair({"", ""})},
      {JsonArray{"Amber Key"}, std::nullopt},
      {JsonArray{"Amber Key", "TB Dig", "x"}, std::nullopt},
      {JsonArray{"Amber Key", 3}, std::nullopt},
      {JsonObject{{"Amber Key", JsonValue("TB Dig")}}, std::nullopt},
      {JsonValue("Amber Key"), std::nullopt},
  };
  // An empty optional equals only another empty one, so a single comparison covers both the parsed
  // pairs and the refusals.
  for (const Case& c : cases) EXPECT_EQ(parse_buried_treasure_pair(c.value), c.expected);
}

}  // namespace
}  // namespace game_adapter
