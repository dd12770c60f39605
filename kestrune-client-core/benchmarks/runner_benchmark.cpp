// The runner's step at steady state (every permanent record Completed and held, so a step asks
// the game about each of them and writes nothing), and delivering items end to end through the
// test game, beside the bare journal writes the same deliveries need: the difference is our own
// work per delivery.
//
// Writes below the system's temporary directory; point TMPDIR at the disk to be measured.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "../tests/runner/scripted_session.h"
#include "fault_env/fault_env.h"
#include "fault_env/temp_dir.h"
#include "kestrune_client_core/delivery_run.h"
#include "kestrune_client_core/item_history.h"
#include "kestrune_client_core/session_runner.h"
#include "test_game_adapter/test_game_adapter.h"

namespace kestrune_client_core {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedConnector;

const RunnerConfig kConfig{
    "ws://127.0.0.1:38281", "Player1", "Zolvin 2", std::nullopt, true, 2s, 100ms};

// A runner connected to a scripted session whose history holds `items` items, ready to step.
struct Session {
  explicit Session(std::size_t items) {
    auto script = connector.next();
    for (std::size_t i = 0; i < items; ++i) {
      script->history.push_back({i, static_cast<std::int64_t>(i)});
    }
    script->connect_with({testing::received_items(0)});
    runner.emplace(kConfig, connector, now);
  }
  tide_link::Result<RunnerStatus> step() {
    now += 25ms;
    return runner->step(now, game, store);
  }

  test_support::TempDir dir;
  test_support::FaultEnv env;  // counts the journal's writes (one rename each)
  HostStore store{dir / "journal.json", env};
  test_support::TestGameAdapter game;
  ScriptedConnector connector;
  Instant now = Instant{} + 1h;
  std::optional<SessionRunner> runner;
};

void BM_SteadyStep(benchmark::State& state) {
  Session session(static_cast<std::size_t>(state.range(0)));
  if (!session.step()) {  // pairs, binds and delivers everything
    state.SkipWithError("first step failed");
    return;
  }
  session.env.reset_counts();
  for (auto _ : state) {
    auto status = session.step();
    if (!status || status->report->outcomes.size() != static_cast<std::size_t>(state.range(0))) {
      state.SkipWithError("step did not examine every record");
      return;
    }
  }
  state.counters["journal_writes"] =
      static_cast<double>(session.env.calls(test_support::EnvCall::kRename));
  state.counters["is_applied_per_step"] = static_cast<double>(session.game.is_applied_calls()) /
                                          static_cast<double>(state.iterations() + 1);
}
BENCHMARK(BM_SteadyStep)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One step that binds a new journal and delivers every item.
void BM_DeliverEndToEnd(benchmark::State& state) {
  const auto items = static_cast<std::size_t>(state.range(0));
  std::size_t writes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<Session>(items);
    state.ResumeTiming();
    auto status = session->step();
    state.PauseTiming();
    if (!status || session->game.ledger().size() != items) {
      state.SkipWithError("not every item was delivered");
      return;
    }
    writes = session->env.calls(test_support::EnvCall::kRename);
    session.reset();
    state.ResumeTiming();
  }
  state.counters["journal_writes"] = static_cast<double>(writes);
}
BENCHMARK(BM_DeliverEndToEnd)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The journal writes of the delivery above alone: the bind, then per item the write-ahead and
// the outcome, as checkpoints of the same records in the same order.
void BM_DeliveryJournalWrites(benchmark::State& state) {
  const auto items = static_cast<std::size_t>(state.range(0));
  const SessionIdentity identity{"Zolvin 2", "seed-1", 0, 1, "save-1"};
  for (auto _ : state) {
    state.PauseTiming();
    auto dir = std::make_unique<test_support::TempDir>();
    auto store = std::make_unique<HostStore>(*dir / "journal.json");
    state.ResumeTiming();
    if (!store->bind(identity)) {
      state.SkipWithError("bind failed");
      return;
    }
    for (std::size_t i = 0; i < items; ++i) {
      auto mapping = test_support::TestGameAdapter::default_mapping(static_cast<std::int64_t>(i));
      Effect effect{received_effect_key(i), mapping.kind, std::move(mapping.payload)};
      const bool written =
          store
              ->checkpoint(identity,
                           {effect, DeliveryState::uncertain(std::string(kWriteAheadReason))})
              .ok() &&
          store->checkpoint(identity, {effect, DeliveryState::completed()}).ok();
      if (!written) {
        state.SkipWithError("checkpoint failed");
        return;
      }
    }
    state.PauseTiming();
    store.reset();
    dir.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeliveryJournalWrites)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kestrune_client_core
