/*
 * Checks the two directions between the server's item history and the journal. enqueue_history
 * asks the game to map each item and enters the mapped ones as pending under a key made from their
 * index, stopping at the first item that fails or contradicts an earlier entry.
 * check_journal_against_history goes the other way and refuses a journal holding an item record
 * that the history does not contain. Neither needs a store here, so the tests work on journals in
 * memory.
 */
#include "kestrune_client_core/item_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal_fixture.h"

namespace kestrune_client_core::testing {
namespace {

using tide_link::Err;
using MappingResult = tide_link::Result<std::optional<ItemMapping>>;

// Item ids start at 100 so that they cannot be confused with indexes: index 2 carries item 102.
// Keys come from the index, mappings from the item id.
std::vector<HistoryItem> history_of(std::uint64_t count) {
  std::vector<HistoryItem> items;
  for (std::uint64_t i = 0; i < count; ++i)
    items.push_back({i, static_cast<std::int64_t>(100 + i)});
  return items;
}

TEST(EnqueueHistory, EntersEveryMappedItemAsPendingUnderItsKey) {
  test_support::TestGameAdapter game;
  // An empty mapping is a success that means the item has no effect in the game, unlike an error,
  // which pauses. Item 101 therefore leaves no record, and its index is a gap in the journal.
  game.set_mapping_rule([](const HistoryItem& item) -> MappingResult {
    if (item.item_id == 101) return std::optional<ItemMapping>();  // no effect
    return std::optional(test_support::TestGameAdapter::default_mapping(item.item_id));
  });
  DeliveryJournal journal{test_identity(), {}};
  // A repeated index (history entries appended behind a shorter resend) adds nothing new.
  std::vector<HistoryItem> history = history_of(3);
  history.push_back({2, 102});

  ASSERT_TRUE(enqueue_history(journal, game, history).ok());

  // Four history entries give two records: index 1 has no effect, and the repeated index 2 has the
  // same key and content as before.
  ASSERT_EQ(journal.records.size(), 2u);
  const DeliveryRecord& third = journal.records.at(received_effect_key(2));
  EXPECT_EQ(third.effect, (Effect{received_effect_key(2), EffectKind::Permanent,
                                  test_support::TestGameAdapter::default_mapping(102).payload}));
  EXPECT_EQ(third.state, DeliveryState::pending());
  EXPECT_FALSE(journal.records.contains(received_effect_key(1)));
}

TEST(EnqueueHistory, AnEnteredRecordKeepsItsState) {
  test_support::TestGameAdapter game;
  DeliveryJournal journal{test_identity(), {}};
  // The payload must be the one item 100 maps to. With other content under this key the call would
  // pause instead of leaving the record alone.
  journal.records[received_effect_key(0)] = {
      Effect{received_effect_key(0), EffectKind::Permanent,
             test_support::TestGameAdapter::default_mapping(100).payload},
      DeliveryState::completed()};

  // Resetting the state to pending here would lose the knowledge that the item was delivered, and
  // the history can be taken in again at each start.
  ASSERT_TRUE(enqueue_history(journal, game, history_of(1)).ok());

  EXPECT_EQ(journal.records.at(received_effect_key(0)).state, DeliveryState::completed());
}

// The history has indexes 0 to 3 and the trouble is at 2. Items 0 and 1 stay entered, and 3 is not
// reached, so no later item can overtake the one that paused.
TEST(EnqueueHistory, PausesAndKeepsWhatWasEnteredBefore) {
  struct Case {
    std::string name;
    test_support::TestGameAdapter::MappingRule rule;  // applied to the item at index 2
    std::string pause;
  };
  const std::vector<Case> cases = {
      {"mapping fails",
       [](const HistoryItem&) -> MappingResult {
         return Err(std::string("unknown AP item 102; update agreed contract"));
       },
       "received item 2: unknown AP item 102; update agreed contract"},
      {"formerly mapped, now ignored",
       [](const HistoryItem&) -> MappingResult { return std::optional<ItemMapping>(); },
       "received item " + received_effect_key(2) +
           " was previously mapped but is now ignored; delivery paused"},
      {"mapped to other content",
       [](const HistoryItem&) -> MappingResult {
         return std::optional(test_support::TestGameAdapter::default_mapping(999));
       },
       "effect ID " + received_effect_key(2) + " reused with different content"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeliveryJournal journal{test_identity(), {}};
    // Index 2 was entered at an earlier step with its old mapping (for the mapping failure it
    // makes no difference).
    journal.records[received_effect_key(2)] = {item_effect(102), DeliveryState::completed()};
    test_support::TestGameAdapter game;
    // Only index 2 gets the case's rule; the others map normally, so the pause can have no other
    // cause.
    game.set_mapping_rule([&c](const HistoryItem& item) -> MappingResult {
      if (item.index == 2) return c.rule(item);
      return std::optional(test_support::TestGameAdapter::default_mapping(item.item_id));
    });

    auto entered = enqueue_history(journal, game, history_of(4));

    ASSERT_FALSE(entered.ok());
    EXPECT_EQ(entered.error(), c.pause);
    EXPECT_TRUE(journal.records.contains(received_effect_key(1)));
    EXPECT_FALSE(journal.records.contains(received_effect_key(3)));
    // A changed mapping must not touch the existing record, which still says what was done under
    // the old one.
    EXPECT_EQ(journal.records.at(received_effect_key(2)).state, DeliveryState::completed());
  }
}

// The first history covers indexes 0 to 5, so both 7 and 9 are unknown and the lower one is named.
// The second covers 0 to 9 and passes.
TEST(CheckJournalAgainstHistory, NamesTheFirstItemRecordTheServerDoesNotKnow) {
  DeliveryJournal journal{test_identity(), {}};
  for (std::uint64_t index : {0, 3, 7, 9}) {
    journal.records[received_effect_key(index)] = {item_effect(index), DeliveryState::pending()};
  }
  // An id without the "received:" prefix is not an item record and is left out of the check. It
  // sorts before the item keys, so it would be the one named if it counted.
  journal.records["manual:gift"] = {Effect{"manual:gift", EffectKind::Permanent, {}},
                                    DeliveryState::pending()};

  auto checked = check_journal_against_history(journal, history_of(6));
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(), "journal effect " + received_effect_key(7) +
                                 " is absent from server item history; delivery paused");

  EXPECT_TRUE(check_journal_against_history(journal, history_of(10)).ok());

  // Ids that only look like item keys are never the key of a history item.
  for (std::string odd : {"received:7", "received:000000000000000000007",
                          "received:99999999999999999999", "received:0000000000000000000x"}) {
    SCOPED_TRACE(odd);
    DeliveryJournal one{test_identity(), {}};
    one.records[odd] = {Effect{odd, EffectKind::Permanent, {}}, DeliveryState::pending()};
    // Index 7 is in this history, so reading the number loosely would wrongly accept the unpadded
    // and the overlong form of 7. The row of nines has the right length but exceeds the largest
    // 64-bit index, and the last id ends in a letter.
    auto refused = check_journal_against_history(one, history_of(10));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              "journal effect " + odd + " is absent from server item history; delivery paused");
  }
}

}  // namespace
}  // namespace kestrune_client_core::testing
