// One game's index and the lookups by id, with their placeholders and warnings.
#include "tide_link/data/game.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../log_capture.h"
#include "tide_link/data/game_lookup.h"
#include "tide_link/data/resolved_item.h"
#include "tide_link/protocol/data_package.h"

namespace tide_link {
namespace {

// Start of the text of the lookup errors, which are protocol violations by the server.
const std::string kProtocol = "Archipelago server violated the expected protocol: ";

// Knows just item 77 and location 5, so tests use other ids, such as 17 and -9, as unknown ones.
Game indexed_zolvin() {
  GameData data;
  data.item_name_to_id = {{intern("Sword"), 77}};
  data.location_name_to_id = {{intern("Cave"), 5}};
  return Game{IndexedGame{build_game_index(intern("Zolvin 2"), data)}};
}

TEST(GameIndex, IndexesEveryNameByItsId) {
  GameData data;
  data.item_name_to_id = {{intern("Sword"), 77}, {intern("Shield"), -3}};
  data.location_name_to_id = {{intern("Cave"), 5}};
  data.checksum = "c";
  const GameIndex index = build_game_index(intern("Zolvin 2"), data);
  EXPECT_EQ(index.name, intern("Zolvin 2"));
  ASSERT_EQ(index.items.size(), 2u);
  // The id map yields a position in the items vector, not the item itself. Negative ids are
  // ordinary keys.
  EXPECT_EQ(index.items[index.item_by_id.at(-3)], (Item{intern("Shield"), intern("Zolvin 2"), -3}));
  EXPECT_EQ(index.locations[index.location_by_id.at(5)],
            (Location{intern("Cave"), intern("Zolvin 2"), 5}));
}

TEST(GameIndex, AnIdNamedTwiceGoesToTheNameLaterInTheDocument) {
  struct Case {
    std::string bytes;
    std::string item_owner;
    std::string location_owner;
  };
  // Each pair appears in both orders, so neither alphabetical order nor a fixed preference for one
  // name could pass both cases.
  const std::vector<Case> cases = {
      {R"({"item_name_to_id":{"Sword":7,"Blade":7},"location_name_to_id":{"Cave":5,"Den":5},)"
       R"("checksum":""})",
       "Blade", "Den"},
      {R"({"item_name_to_id":{"Blade":7,"Sword":7},"location_name_to_id":{"Den":5,"Cave":5},)"
       R"("checksum":""})",
       "Sword", "Cave"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Goes through the JSON reader because the order of names in the text has to survive parsing
    // for the later one to win.
    auto data = read_cached_game_data(c.bytes);
    ASSERT_TRUE(data.ok()) << data.error().to_string();
    const GameIndex index = build_game_index(intern("G"), *data);
    // Both names keep their entries; only the lookup by id is decided between them.
    EXPECT_EQ(index.items.size(), 2u);
    EXPECT_EQ(index.items[index.item_by_id.at(7)].name, intern(c.item_owner));
    EXPECT_EQ(index.locations[index.location_by_id.at(5)].name, intern(c.location_owner));
  }
}

TEST(GameIndex, AnIdNamedManyTimesGoesToTheLastNameInserted) {
  GameData data;
  // The padded numbers give n00 to n63, all with id 1. With this many names, picking the last by
  // chance is unlikely.
  for (int i = 0; i < 64; ++i) data.item_name_to_id.emplace(intern(fmt::format("n{:02}", i)), 1);
  const GameIndex index = build_game_index(intern("G"), data);
  EXPECT_EQ(index.items.size(), 64u);
  EXPECT_EQ(index.items[index.item_by_id.at(1)].name, intern("n63"));
}

TEST(GameLookup, AnswersEachKindOfGame) {
  const Game indexed = indexed_zolvin();
  const Game name_only{NameOnlyGame{intern("Far Game")}};
  const Item sword{intern("Sword"), intern("Zolvin 2"), 77};
  const Location cave{intern("Cave"), intern("Zolvin 2"), 5};

  EXPECT_EQ(*item_name(indexed, 77), sword);
  // An index makes an unknown id an error, because the server should have sent its name.
  EXPECT_EQ(to_string(item_name(indexed, 17).error()),
            kProtocol + "item 17 is missing Zolvin 2's data package");
  // Without an index no id can be judged, so the lookup succeeds with a name made from the id.
  EXPECT_EQ(*item_name(name_only, 17), (Item{intern("<item #17>"), intern("Far Game"), 17}));

  EXPECT_EQ(location_name(indexed, 5), cave);
  // This lookup reports an unknown id as an empty optional; require_location below turns the same
  // case into an error.
  EXPECT_EQ(location_name(indexed, 17), std::nullopt);
  EXPECT_EQ(location_name(name_only, 17),
            (Location{intern("<location #17>"), intern("Far Game"), 17}));

  EXPECT_EQ(*require_location(indexed, 5), cave);
  EXPECT_EQ(to_string(require_location(indexed, 17).error()),
            kProtocol + "location 17 is missing Zolvin 2's data package");
  EXPECT_TRUE(require_location(name_only, 17));

  // Needs only a yes or no, and a game without an index accepts any id asked here.
  EXPECT_TRUE(check_location_known(indexed, 5));
  EXPECT_FALSE(check_location_known(indexed, 17));
  EXPECT_TRUE(check_location_known(name_only, 17));
}

TEST(GameLookup, WarnsOncePerLookupOfAnIdTheIndexLacks) {
  const Game indexed = indexed_zolvin();
  // Captures from Warn upwards, so less severe messages do not disturb the count of records.
  testing::LogCapture log(LogLevel::Warn);
  EXPECT_EQ(item_or_placeholder(indexed, 17), (Item{intern("<item #17>"), intern("Zolvin 2"), 17}));
  EXPECT_EQ(location_or_placeholder(indexed, -9),
            (Location{intern("<location #-9>"), intern("Zolvin 2"), -9}));
  // A known id must not warn, which is why two records are expected after three lookups.
  EXPECT_EQ(item_or_placeholder(indexed, 77).name, intern("Sword"));
  const auto records = log.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, LogLevel::Warn);
  EXPECT_EQ(records[0].target, "tide_link::data::game");
  EXPECT_EQ(records[0].message,
            "item 17 is missing Zolvin 2's data package; using a placeholder name. The id is "
            "preserved, so delivery is unaffected.");
  EXPECT_EQ(records[1].message,
            "location -9 is missing Zolvin 2's data package; using a placeholder name. The id is "
            "preserved, so delivery is unaffected.");
}

TEST(GameLookup, BuiltInArchipelagoGame) {
  const Game& builtin = builtin_archipelago_game();
  EXPECT_EQ(builtin.name(), intern("Archipelago"));
  // It has an index even though it lists no items, so it counts as an indexed game and not as one
  // known by name only.
  ASSERT_NE(builtin.index(), nullptr);
  EXPECT_TRUE(builtin.index()->items.empty());
  EXPECT_EQ(location_name(builtin, -1),
            (Location{intern("Cheat Console"), intern("Archipelago"), -1}));
  EXPECT_EQ(location_name(builtin, -2), (Location{intern("Server"), intern("Archipelago"), -2}));
  // Repeated calls return the same object, not equal copies.
  EXPECT_EQ(&builtin, &builtin_archipelago_game());
}

TEST(ResolveNetworkItem, SpecialLocationsBelongToArchipelagoWhateverTheGame) {
  // The two games differ on purpose: the item must be looked up in the receiver's game and the
  // location in the sender's.
  const Game indexed = indexed_zolvin();
  const Game name_only{NameOnlyGame{intern("Far Game")}};
  const PlayerPtr sender = server_player(0);
  const PlayerPtr receiver =
      std::make_shared<const Player>(Player{"me", {}, intern("me"), intern("Zolvin 2"), 0, 1});
  struct Case {
    std::int64_t location;
    Location expected;
  };
  // Location 5 is Cave in the receiver's game, so the placeholder from Far Game proves that the
  // sender's game was asked. The ids -1 and -2 bypass that game.
  const std::vector<Case> cases = {
      {-2, Location{intern("Server"), intern("Archipelago"), -2}},
      {-1, Location{intern("Cheat Console"), intern("Archipelago"), -1}},
      {5, Location{intern("<location #5>"), intern("Far Game"), 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    const ResolvedItem resolved = resolve_network_item(NetworkItem{77, c.location, 0, 0b101},
                                                       sender, receiver, name_only, indexed);
    EXPECT_EQ(resolved.location, c.expected);
    EXPECT_EQ(resolved.item.name, intern("Sword"));
    // Compares pointers: the result shares the given players and does not copy them.
    EXPECT_EQ(resolved.sender, sender);
    EXPECT_EQ(resolved.receiver, receiver);
    // Two separate bits are set, to show that the flags pass through unchanged.
    EXPECT_EQ(resolved.flags, 0b101);
  }
}

}  // namespace
}  // namespace tide_link
