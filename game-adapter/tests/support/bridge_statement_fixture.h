#pragma once
// The fixture of the tests that hold what docs/bridge.md tells a game side about the client's
// behaviour: each statement checked in the document's own words and played against the client,
// that is the prepared run's adapter, its journal and delivery runs as the runner's steps make
// them, and a simulated game whose snapshots are written as the statement has them.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "kestrune_client_core/delivery_run.h"
#include "prepared_run_fixture.h"
#include "tide_link/json/json_value.h"

namespace game_adapter_test {

inline const std::string kUnfresh = "waiting for fresh advancing game heartbeat";

class BridgeStatementTest : public DeliveringRunTest {
 protected:
  std::string snapshot_path() const { return (profile.bridge_dir / "snapshot.json").string(); }

  // How the client sees the game after `turns` more turns of it.
  kestrune_client_core::GameReadiness readiness_after(int turns) {
    for (int i = 0; i < turns; ++i) EXPECT_TRUE(game->tick());
    return adapter->observe_game().ready;
  }

  // Lets the game adopt the pairing and beat twice, so that the client trusts its heartbeat.
  void beat_until_trusted() {
    EXPECT_EQ(readiness_after(1).reason(), kUnfresh);
    (void)readiness_after(1);
  }

  // The journal's effect of history item `index` as a receipt holds it.
  static tide_link::JsonValue receipt_of(const kestrune_client_core::DeliveryJournal& journal,
                                         std::uint64_t index) {
    using tide_link::JsonValue;
    const auto& effect =
        journal.records.at(kestrune_client_core::received_effect_key(index)).effect;
    return JsonValue(tide_link::JsonObject{
        {"id", JsonValue(effect.id)},
        {"kind", JsonValue(kestrune_client_core::effect_kind_name(effect.kind))},
        {"payload", effect.payload}});
  }

  void run_steps(kestrune_client_core::DeliveryJournal& journal, int runs) {
    for (int run = 0; run < runs; ++run) ASSERT_TRUE(step(journal));
  }

  // Counts the journal's rewrites from now on.
  void count_journal_writes() {
    env.on_rename = [this](const std::filesystem::path& to) {
      if (to.filename() == profile.journal_path.filename()) ++journal_writes;
    };
  }
  int journal_writes = 0;
};

}  // namespace game_adapter_test
