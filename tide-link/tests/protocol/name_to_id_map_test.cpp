// The insertion-ordered name-to-id map.
#include "tide_link/protocol/name_to_id_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace tide_link {
namespace {

// Copies the entries in iteration order, so a comparison with a vector checks places as well as
// ids.
std::vector<NameToIdMap::value_type> entries_of(const NameToIdMap& map) {
  return {map.begin(), map.end()};
}

TEST(NameToIdMap, KeepsFirstPlacesAndEachInsertsOwnRule) {
  // The repeated "Zed" leaves one entry, which keeps its first place but takes the later id: 3
  // becomes 4.
  NameToIdMap map = {{intern("Zed"), 3}, {intern("Alpha"), 1}, {intern("Zed"), 4}};
  EXPECT_TRUE(map.insert_or_assign(intern("Mid"), 2));
  EXPECT_FALSE(map.insert_or_assign(intern("Alpha"), -1));  // replaces the id in place
  EXPECT_FALSE(map.emplace(intern("Mid"), 9));              // keeps the held id
  EXPECT_TRUE(map.emplace(intern("End"), 0));

  const std::vector<NameToIdMap::value_type> expected = {
      {intern("Zed"), 4}, {intern("Alpha"), -1}, {intern("Mid"), 2}, {intern("End"), 0}};
  EXPECT_EQ(entries_of(map), expected);
  EXPECT_EQ(map.size(), 4u);
  EXPECT_EQ(map.at(intern("Alpha")), -1);
  // A name that is absent gives a null pointer from find but an exception from at.
  EXPECT_EQ(map.find(intern("Nobody")), nullptr);
  EXPECT_THROW((void)map.at(intern("Nobody")), std::out_of_range);
}

TEST(NameToIdMap, EqualOnlyWithTheSameEntriesInTheSameOrder) {
  const NameToIdMap ab = {{intern("A"), 1}, {intern("B"), 2}};
  EXPECT_EQ(ab, (NameToIdMap{{intern("A"), 1}, {intern("B"), 2}}));
  // The same two pairs in swapped order compare unequal, so a reordering counts as a change.
  EXPECT_NE(ab, (NameToIdMap{{intern("B"), 2}, {intern("A"), 1}}));
  EXPECT_NE(ab, (NameToIdMap{{intern("A"), 1}, {intern("B"), 3}}));
  EXPECT_NE(ab, (NameToIdMap{{intern("A"), 1}}));
}

}  // namespace
}  // namespace tide_link
