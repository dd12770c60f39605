// Many items arrive in batches from the scripted room on the local test server while the
// server drops the connection at random; the runner over the real session client reconnects,
// re-establishes the item history and keeps delivering. Afterwards the game has applied every
// item exactly once and the room holds every location the game checked.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "journal_fixture.h"
#include "live_runner.h"
#include "memory_temp_dir.h"

namespace kestrune_client_core::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kTotalItems = 2000;
constexpr std::int64_t kFirstLocation = 1000;  // the game checks one location per applied item

// One slot whose locations are exactly those the soak checks, all missing at the start.
archipelago_scripted_room::RoomScript soak_room() {
  archipelago_scripted_room::RoomScript script = archipelago_scripted_room::one_player_room();
  tide_link::GameData& game = script.data_packages.at("Zolvin 2");
  auto& slot = script.slots[0];
  slot.missing_locations.clear();
  slot.checked_locations.clear();
  for (std::int64_t id = kFirstLocation; id < kFirstLocation + kTotalItems; ++id) {
    game.location_name_to_id.insert_or_assign(tide_link::intern("Spot " + std::to_string(id)), id);
    slot.missing_locations.push_back(id);
  }
  game.checksum = "zolvin-soak";
  return script;
}

TEST(LiveRunnerSoak, ItemsInBatchesAcrossRandomDropsAreAppliedOnce) {
  constexpr int kMaxSteps = 1'000'000;
  constexpr auto kRealTimeLimit = 90s;
  std::mt19937 random(20261219);
  auto chance = [&random](unsigned one_in) { return random() % one_in == 0; };
  auto give = [](std::int64_t count) {
    return std::vector<tide_link::NetworkItem>(static_cast<std::size_t>(count),
                                               {.item = 77, .location = -1, .player = 0});
  };

  LiveRunner live(soak_room(), memory_backed_temp_dir());
  const auto started = std::chrono::steady_clock::now();
  std::int64_t given = 0;
  int drops = 0;
  int step = 0;
  for (; step < kMaxSteps && std::chrono::steady_clock::now() - started < kRealTimeLimit; ++step) {
    const bool connected = live.runner().client().state() == ConnectionState::Connected &&
                           live.room.connected_slot().has_value();
    const bool caught_up = live.game.ledger().size() == static_cast<std::size_t>(given);
    if (connected && caught_up && given < kTotalItems) {
      const std::int64_t count = std::min<std::int64_t>(1 + random() % 150, kTotalItems - given);
      live.room.give_items(give(count), 1);
      given += count;
      // A drop right after a batch may come before or after the batch reached the client.
      if (chance(3)) {
        live.room.drop_connection();
        ++drops;
        const std::int64_t away = std::min<std::int64_t>(random() % 4, kTotalItems - given);
        live.room.give_items(give(away), 1);  // arrive while the client is away
        given += away;
      }
    }

    // Time runs faster while disconnected, where the runner only waits for its deadline.
    auto status = live.step(connected ? 25ms : 200ms);
    ASSERT_TRUE(status.ok()) << "step " << step << ": " << status.error();

    LocationSet checked;
    for (std::size_t i = 0; i < live.game.ledger().size(); ++i) {
      checked.insert(kFirstLocation + static_cast<std::int64_t>(i));
    }
    live.game.set_checked_locations(std::move(checked));

    if (given == kTotalItems && live.game.ledger().size() == kTotalItems &&
        live.room.checked_locations_of(1).size() == kTotalItems) {
      break;
    }
  }
  ASSERT_EQ(live.game.ledger().size(), static_cast<std::size_t>(kTotalItems))
      << "after " << step << " steps, " << given << " given";
  EXPECT_GT(drops, 3);
  for (std::int64_t i = 0; i < kTotalItems; ++i) {
    ASSERT_EQ(live.game.times_applied(received_effect_key(static_cast<std::uint64_t>(i))), 1u)
        << "item " << i;
  }
  const std::set<std::int64_t> room_checked = live.room.checked_locations_of(1);
  ASSERT_EQ(room_checked.size(), static_cast<std::size_t>(kTotalItems));
  EXPECT_EQ(*room_checked.begin(), kFirstLocation);
  EXPECT_EQ(*room_checked.rbegin(), kFirstLocation + kTotalItems - 1);
  auto disk = records_on_disk(*live.dir / "journal.json");
  ASSERT_EQ(disk.size(), static_cast<std::size_t>(kTotalItems));
  for (const auto& [id, record] : disk) EXPECT_EQ(record.state, DeliveryState::completed()) << id;
}

}  // namespace
}  // namespace kestrune_client_core::testing
