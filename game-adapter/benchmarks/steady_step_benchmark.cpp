// The runner's steady step through the real adapter and bridge: every permanent record Completed
// and held, the game rewriting its snapshot with only the heartbeat moved before each step; beside
// one bare read and parse of that snapshot, the figure the step is measured against. And
// delivering items end to end, where the time per item should not grow with the journal.
//
// The game takes its turns on the benchmark's thread (at each pause of the client, on a virtual
// clock); its own time is left out of every figure. Writes below the system's temporary
// directory; point TMPDIR at the disk to be measured.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "../../kestrune-client-core/tests/runner/scripted_session.h"
#include "fault_env/temp_dir.h"
#include "fault_env/turn_taking_env.h"
#include "game_adapter/game_adapter.h"
#include "game_adapter/run_preparation.h"
#include "kestrune_client_core/host_store.h"
#include "kestrune_client_core/session_runner.h"
#include "kestrune_file_bridge/document_io.h"
#include "kestrune_file_bridge/snapshot.h"
#include "simulated_game/simulated_game.h"
#include "zolvin_patch_fixture/valid_patch.h"

namespace {

using Clock = std::chrono::steady_clock;

// A prepared run and its adapter beside a simulated game, and a session runner over a scripted
// session whose history holds `items` supported rewards, delivered into an unbound host store.
struct Run {
  explicit Run(std::size_t items) {
    game_adapter_test::write_patch_archive(dir / "original.apzol2",
                                           game_adapter_test::valid_patch());
    auto prepared = game_adapter::prepare_run(dir / "original.apzol2", dir / "run",
                                              "ws://localhost:38281", "save-brindle-1");
    if (!prepared) return;
    profile = *prepared;
    auto opened = game_adapter::open_prepared_run(profile, env);
    if (!opened) return;
    adapter.emplace(std::move(*opened));
    test_support::SimulatedGameOptions options;
    options.bridge_dir = profile.bridge_dir;
    options.save_dir = dir / "saves";
    options.boot = "boot-1";
    options.capabilities.repeatable_effects = false;
    game = std::make_unique<test_support::SimulatedGame>(tide_link::posix_env(), options);
    store.emplace(profile.journal_path);

    auto script = connector.next();
    script->slot_data = game_adapter_test::slot_data_for(game_adapter_test::valid_patch());
    script->server = {"Zolvin 2", "ZV2-7741-HOLLOW", 0, 3};
    // Supported rewards only (ids 1 to 188), so that every record reaches the game.
    for (std::size_t i = 0; i < items; ++i) {
      script->history.push_back({i, static_cast<std::int64_t>(1 + i % 188)});
    }
    script->connect_with({kestrune_client_core::testing::received_items(0)});
    runner.emplace(kestrune_client_core::RunnerConfig{"ws://localhost:38281", "Player3", "Zolvin 2",
                                                      std::nullopt, true, std::chrono::seconds(2),
                                                      std::chrono::milliseconds(100)},
                   connector, now);
    // The game's turns are timed apart from the client's.
    env.on_sleep = [this] { game_turn(); };
    ok = true;
  }

  void game_turn() {
    const auto start = Clock::now();
    if (!game->tick()) ok = false;
    game_time += Clock::now() - start;
  }

  // One runner step, 25 ms after the last; its status handed back as the executable's loop does.
  bool step() {
    now += std::chrono::milliseconds(25);
    auto status = runner->step(now, *adapter, *store);
    if (!status) return false;
    runner->recycle(std::move(*status));
    return true;
  }

  bool all_completed() const {
    const auto& journal = runner->journal();
    if (!journal || journal->records.empty()) return false;
    for (const auto& [id, record] : journal->records) {
      if (!(record.state == kestrune_client_core::DeliveryState::completed())) return false;
    }
    return true;
  }

  // Steps, the game beating before each as it would between steps 25 ms apart, until every
  // record is Completed.
  bool deliver_all() {
    for (int steps = 0; ok && !all_completed(); ++steps) {
      game_turn();
      if (steps > 100 || !step()) return false;
    }
    return ok;
  }

  test_support::TempDir dir;
  test_support::TurnTakingEnv env;
  kestrune_file_bridge::Profile profile;
  std::optional<game_adapter::GameAdapter> adapter;
  std::unique_ptr<test_support::SimulatedGame> game;
  std::optional<kestrune_client_core::HostStore> store;
  kestrune_client_core::testing::ScriptedConnector connector;
  kestrune_client_core::Instant now = kestrune_client_core::Instant{} + std::chrono::hours(1);
  std::optional<kestrune_client_core::SessionRunner> runner;
  Clock::duration game_time{};
  bool ok = false;
};

// A run whose 1,000 items are all delivered, shared by the steady benchmarks.
Run& delivered_run() {
  static Run run(1000);
  static const bool delivered = run.deliver_all();
  if (!delivered) run.ok = false;
  return run;
}

void BM_ReadAndParseSnapshot(benchmark::State& state) {
  Run& run = delivered_run();
  const auto path = run.profile.bridge_dir / kestrune_file_bridge::kSnapshotFileName;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto read = kestrune_file_bridge::read_document_bytes(run.env, path);
    if (!read) {
      state.SkipWithError("read failed");
      return;
    }
    bytes = read->size();
    auto parsed = kestrune_file_bridge::parse_snapshot(*read);
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["snapshot_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReadAndParseSnapshot)->Unit(benchmark::kMicrosecond);

// The game rewrites the snapshot (heartbeat only) before each step, outside the timing.
void BM_SteadyStepHeartbeatOnly(benchmark::State& state) {
  Run& run = delivered_run();
  if (!run.ok) {
    state.SkipWithError("setup failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    run.game_turn();
    state.ResumeTiming();
    if (!run.step()) {
      state.SkipWithError("step failed");
      return;
    }
  }
  state.counters["records"] = static_cast<double>(run.runner->journal()->records.size());
}
BENCHMARK(BM_SteadyStepHeartbeatOnly)->Unit(benchmark::kMicrosecond);

// Delivering every item of a fresh run in delivery runs; the time is the client's alone (the
// game's turns subtracted), reported per item.
void BM_DeliverEndToEnd(benchmark::State& state) {
  const auto items = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    auto run = std::make_unique<Run>(items);
    if (!run->ok) {
      state.SkipWithError("setup failed");
      return;
    }
    run->game_time = {};
    const auto start = Clock::now();
    if (!run->deliver_all()) {
      state.SkipWithError("delivery failed");
      return;
    }
    const auto client_time = (Clock::now() - start) - run->game_time;
    state.SetIterationTime(std::chrono::duration<double>(client_time).count());
    state.counters["ms_per_item"] =
        std::chrono::duration<double, std::milli>(client_time).count() / static_cast<double>(items);
  }
}
BENCHMARK(BM_DeliverEndToEnd)
    ->Arg(200)
    ->Arg(2000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
