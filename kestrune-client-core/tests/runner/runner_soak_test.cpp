// Many items arrive in batches over connections that drop at random; the runner reconnects,
// re-establishes the item history and keeps delivering. Afterwards the game has applied every
// item exactly once and the server holds every location the game checked.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "journal_fixture.h"
#include "kestrune_client_core/session_runner.h"
#include "memory_temp_dir.h"
#include "scripted_session.h"

namespace kestrune_client_core::testing {
namespace {

using namespace std::chrono_literals;

// The server's side of the scripted sessions: the full item list so far and the locations it
// has confirmed, which outlive every connection.
struct ServerModel {
  std::vector<HistoryItem> items;
  LocationSet confirmed;
};

TEST(RunnerSoak, ItemsInBatchesAcrossRandomDisconnectsAreAppliedOnce) {
  constexpr std::uint64_t kTotalItems = 2000;
  constexpr int kMaxSteps = 20000;
  std::mt19937 random(20261219);
  auto chance = [&random](unsigned one_in) { return random() % one_in == 0; };

  const auto dir = memory_backed_temp_dir();
  HostStore store(*dir / "journal.json");
  test_support::TestGameAdapter game;
  ScriptedConnector connector;
  ServerModel server;
  Instant now = Instant{} + 1h;
  SessionRunner runner(
      RunnerConfig{"ws://127.0.0.1:38281", "Player1", "Zolvin 2", std::nullopt, true, 2s, 100ms},
      connector, now);

  std::size_t configured = 0;
  std::size_t answered_syncs = 0;
  int connections_dropped = 0;
  int step = 0;
  for (; step < kMaxSteps; ++step) {
    // A new connection: it connects with either the full list at once or through the fence.
    while (configured < connector.opened.size()) {
      SessionScript& fresh = *connector.opened[configured++];
      answered_syncs = 0;
      fresh.history = server.items;
      fresh.server_checked = server.confirmed;
      if (chance(2)) {
        fresh.connect_with({received_items(0)});
      } else {
        fresh.connect_with();
      }
    }
    SessionScript& current = *connector.opened.back();
    if (current.state == ConnectionState::Connected) {
      // The server answers Sync with its full list and then the empty Get.
      if (static_cast<std::size_t>(current.syncs) > answered_syncs) {
        answered_syncs = static_cast<std::size_t>(current.syncs);
        current.history = server.items;
        current.receive({received_items(0)});
        current.barriers.back()->value =
            HistoryFence::Poll{HistoryFence::Poll::Kind::Retrieved, 0, {}};
      } else if (server.items.size() < kTotalItems && chance(2)) {
        const std::uint64_t first = server.items.size();
        const std::uint64_t count =
            std::min<std::uint64_t>(1 + random() % 150, kTotalItems - first);
        for (std::uint64_t i = first; i < first + count; ++i) {
          server.items.push_back({i, static_cast<std::int64_t>(i)});
          current.history.push_back(server.items.back());
        }
        current.receive({received_items(first)});
      }
      // The server confirms the checks it received.
      for (const auto& checks : current.location_checks) {
        server.confirmed.insert(checks.begin(), checks.end());
      }
      current.location_checks.clear();
      current.server_checked = server.confirmed;
      if (chance(12)) {
        current.drop("connection reset by peer");
        ++connections_dropped;
      }
    } else if (current.state == ConnectionState::Connecting && chance(50)) {
      current.drop("connection refused (os error 111)");  // an attempt that fails at once
    }
    // While connecting items arrive elsewhere; the next connection gets the longer list.
    if (current.state != ConnectionState::Connected && server.items.size() < kTotalItems &&
        chance(4)) {
      const std::uint64_t index = server.items.size();
      server.items.push_back({index, static_cast<std::int64_t>(index)});
    }

    // Time runs faster between connections, where the runner only waits for its deadline.
    now += current.state == ConnectionState::Connected ? 25ms : 700ms;
    auto status = runner.step(now, game, store);
    ASSERT_TRUE(status.ok()) << "step " << step << ": " << status.error();

    // The game checks one location per applied item.
    LocationSet checked;
    for (std::size_t i = 0; i < game.ledger().size(); ++i)
      checked.insert(static_cast<std::int64_t>(i));
    game.set_checked_locations(checked);

    if (server.items.size() == kTotalItems && game.ledger().size() == kTotalItems &&
        server.confirmed.size() == kTotalItems) {
      break;
    }
  }
  ASSERT_LT(step, kMaxSteps) << "applied " << game.ledger().size() << ", confirmed "
                             << server.confirmed.size();
  EXPECT_GT(connections_dropped, 5);
  for (std::uint64_t i = 0; i < kTotalItems; ++i) {
    ASSERT_EQ(game.times_applied(received_effect_key(i)), 1u) << "item " << i;
  }
  auto disk = records_on_disk(*dir / "journal.json");
  ASSERT_EQ(disk.size(), kTotalItems);
  for (const auto& [id, record] : disk) EXPECT_EQ(record.state, DeliveryState::completed()) << id;
}

}  // namespace
}  // namespace kestrune_client_core::testing
