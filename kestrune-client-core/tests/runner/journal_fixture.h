#pragma once
// A bound journal in a temporary directory with a test game paired to its session: the common
// ground of the delivery tests. Journal writes are counted by the fault-injecting Env (one
// rename per durable write).

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fault_env/fault_env.h"
#include "fault_env/temp_dir.h"
#include "kestrune_client_core/delivery_journal.h"
#include "kestrune_client_core/host_store.h"
#include "kestrune_client_core/item_history.h"
#include "kestrune_client_core/journal_file.h"
#include "test_game_adapter/test_game_adapter.h"

namespace kestrune_client_core::testing {

inline SessionIdentity test_identity() { return {"Zolvin 2", "seed-1", 0, 1, "save-1"}; }
inline ServerSlotIdentity test_server_slot() { return {"Zolvin 2", "seed-1", 0, 1}; }

inline Effect item_effect(std::uint64_t index, EffectKind kind = EffectKind::Permanent) {
  auto mapping = test_support::TestGameAdapter::default_mapping(static_cast<std::int64_t>(index));
  return Effect{received_effect_key(index), kind, std::move(mapping.payload)};
}

// The records of the journal file as it is on disk now, keyed by id.
inline std::map<std::string, DeliveryRecord> records_on_disk(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto envelope = parse_envelope(text.str());
  EXPECT_TRUE(envelope.ok()) << path;
  std::map<std::string, DeliveryRecord> records;
  if (!envelope) return records;
  for (auto& record : envelope->snapshot.records) records[record.effect.id] = record;
  return records;
}

class JournalFixture : public ::testing::Test {
 protected:
  JournalFixture() { (void)game.check_session_against_patch(test_server_slot(), {}); }

  std::filesystem::path journal_path() const { return dir / "journal.json"; }

  // Binds the store, writes `records` to the file and loads them as the journal; then counts
  // journal writes from zero.
  void start_with(const std::vector<DeliveryRecord>& records) {
    ASSERT_TRUE(store.bind(test_identity()).ok());
    for (const auto& record : records) ASSERT_TRUE(store.checkpoint(test_identity(), record).ok());
    auto loaded = reconcile_snapshot(test_identity(), *store.snapshot());
    ASSERT_TRUE(loaded.ok());
    journal = std::move(*loaded);
    env.reset_counts();
  }

  std::size_t journal_writes() const { return env.calls(test_support::EnvCall::kRename); }

  test_support::TempDir dir;
  test_support::FaultEnv env;
  HostStore store{dir / "journal.json", env};
  test_support::TestGameAdapter game;
  DeliveryJournal journal;
};

}  // namespace kestrune_client_core::testing
