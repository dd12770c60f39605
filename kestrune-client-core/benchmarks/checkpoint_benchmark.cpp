// What one checkpoint costs as the journal grows, beside the floor that the disk's flushes set:
// one bare durable_write of the same bytes. The gap is the cost of copying, normalising and
// serialising the snapshot; the floor is one file creation, two flushes and a rename.
//
// Writes below the system's temporary directory; point TMPDIR at the disk to be measured.

#include <benchmark/benchmark.h>

#include <string>

#include "fault_env/temp_dir.h"
#include "kestrune_client_core/durable_write.h"
#include "kestrune_client_core/host_store.h"
#include "kestrune_client_core/journal_file.h"

namespace kestrune_client_core {
namespace {

const SessionIdentity kIdentity{"Zolvin 2", "BENCH", 0, 1, "save"};

DeliveryRecord received_record(std::size_t index, DeliveryState state) {
  std::string digits = std::to_string(index);
  std::string id = "received:" + std::string(20 - digits.size(), '0') + digits;
  // The shape of a real item mapping's payload.
  tide_link::JsonObject payload{{"item", static_cast<std::uint64_t>(77000 + index)},
                                {"reward", "Vantle shard"},
                                {"count", 1}};
  return DeliveryRecord{Effect{std::move(id), EffectKind::Permanent, std::move(payload)},
                        std::move(state)};
}

HostSnapshot journal_of(std::size_t records) {
  HostSnapshot snapshot{kIdentity, {}};
  for (std::size_t i = 0; i < records; ++i) {
    snapshot.records.push_back(received_record(i, DeliveryState::completed()));
  }
  return snapshot;
}

// The runner's write-ahead pair: the newest record goes Uncertain, then Completed.
DeliveryRecord next_change(std::size_t records, std::size_t iteration) {
  return received_record(records - 1, iteration % 2 == 0
                                          ? DeliveryState::uncertain("execution started")
                                          : DeliveryState::completed());
}

void BM_Checkpoint(benchmark::State& state) {
  const auto records = static_cast<std::size_t>(state.range(0));
  test_support::TempDir dir;
  HostStore store(dir / "journal.json");
  if (!store.bind(kIdentity) || !store.persist(journal_of(records))) {
    state.SkipWithError("cannot set up the journal");
    return;
  }
  std::size_t iteration = 0;
  for (auto _ : state) {
    auto done = store.checkpoint(kIdentity, next_change(records, iteration++));
    if (!done) {
      state.SkipWithError(done.error().c_str());
      return;
    }
  }
  state.counters["journal_bytes"] =
      static_cast<double>(serialize_envelope(Envelope{1, *store.snapshot()}).size());
}

void BM_BareDurableWrite(benchmark::State& state) {
  const auto records = static_cast<std::size_t>(state.range(0));
  test_support::TempDir dir;
  HostSnapshot snapshot = journal_of(records);
  snapshot.records.back() = next_change(records, 0);
  const std::string bytes = serialize_envelope(Envelope{1, snapshot});
  for (auto _ : state) {
    auto done = durable_write(dir / "journal.json", bytes);
    if (!done) {
      state.SkipWithError(done.error().c_str());
      return;
    }
  }
  state.counters["journal_bytes"] = static_cast<double>(bytes.size());
}

// Serialising alone, to tell CPU work from the disk's part.
void BM_SerializeOnly(benchmark::State& state) {
  const HostSnapshot snapshot = journal_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(serialize_envelope(Envelope{1, snapshot}));
  }
}

BENCHMARK(BM_Checkpoint)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareDurableWrite)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SerializeOnly)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune_client_core

BENCHMARK_MAIN();
