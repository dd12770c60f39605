// The runner's step at steady state (every permanent record Completed and held, so a step asks
// the game about each of them and writes nothing), and delivering items end to end through the
// test game, over a scripted session and over the local test server, beside the bare journal
// writes the same deliveries need: the difference is our own work per delivery.
//
// Writes below the system's temporary directory; point TMPDIR at the disk to be measured.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "../tests/runner/scripted_session.h"
#include "archipelago_scripted_room/scripted_room.h"
#include "archipelago_test_server/test_server.h"
#include "fault_env/fault_env.h"
#include "fault_env/temp_dir.h"
#include "kestrune_client_core/archipelago_session.h"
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

const SessionIdentity kIdentity{"Zolvin 2", "seed-1", 0, 1, "save-1"};

Effect item_effect(std::size_t index) {
  auto mapping = test_support::TestGameAdapter::default_mapping(static_cast<std::int64_t>(index));
  return Effect{received_effect_key(index), mapping.kind, std::move(mapping.payload)};
}

// A runner connected to a scripted session whose history holds `items` items, ready to step.
// With `delivered`, the journal already holds every item as Completed and the game holds them.
struct Session {
  Session(std::size_t items, bool delivered) {
    auto script = connector.next();
    HostSnapshot snapshot{kIdentity, {}};
    for (std::size_t i = 0; i < items; ++i) {
      script->history.push_back({i, static_cast<std::int64_t>(i)});
      snapshot.records.push_back({item_effect(i), DeliveryState::completed()});
      if (delivered) game.grant(received_effect_key(i));
    }
    if (delivered) ok = store.bind(kIdentity).ok() && store.persist(snapshot).ok();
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
  bool ok = true;
};

void BM_SteadyStep(benchmark::State& state) {
  Session session(static_cast<std::size_t>(state.range(0)), true);
  if (!session.ok || !session.step()) {  // pairs and finds everything held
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

// The parts of a steady step, each over the same Completed records the game holds.
struct SteadyParts {
  explicit SteadyParts(std::size_t items) {
    for (std::size_t i = 0; i < items; ++i) {
      history.push_back({i, static_cast<std::int64_t>(i)});
      journal.records[received_effect_key(i)] = {item_effect(i), DeliveryState::completed()};
      game.grant(received_effect_key(i));
    }
    ok = store.bind(kIdentity).ok() && store.persist(journal_to_snapshot(journal)).ok();
    (void)game.check_session_against_patch({"Zolvin 2", "seed-1", 0, 1}, {});
  }
  test_support::TempDir dir;
  HostStore store{dir / "journal.json"};
  test_support::TestGameAdapter game;
  DeliveryJournal journal{kIdentity, {}};
  std::vector<HistoryItem> history;
  bool ok = false;
};

void BM_SteadyEnqueueHistory(benchmark::State& state) {
  SteadyParts parts(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    if (!parts.ok || !enqueue_history(parts.journal, parts.game, parts.history)) {
      state.SkipWithError("enqueue failed");
      return;
    }
  }
}
BENCHMARK(BM_SteadyEnqueueHistory)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SteadyHistoryCheck(benchmark::State& state) {
  SteadyParts parts(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    if (!parts.ok || !check_journal_against_history(parts.journal, parts.history)) {
      state.SkipWithError("check failed");
      return;
    }
  }
}
BENCHMARK(BM_SteadyHistoryCheck)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SteadyRunDeliveries(benchmark::State& state) {
  SteadyParts parts(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    if (!parts.ok || !run_deliveries(parts.journal, parts.game, parts.store)) {
      state.SkipWithError("run failed");
      return;
    }
  }
}
BENCHMARK(BM_SteadyRunDeliveries)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One step that binds a new journal and delivers every item.
void BM_DeliverEndToEnd(benchmark::State& state) {
  const auto items = static_cast<std::size_t>(state.range(0));
  std::size_t writes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<Session>(items, false);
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
BENCHMARK(BM_DeliverEndToEnd)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same delivery over the local test server and the real session client: the handshake, the
// owed items in the Connected frame, and every delivery with its journal writes.
struct LiveSession {
  explicit LiveSession(std::size_t items) : room(server, room_owing(items)) {}
  static archipelago_scripted_room::RoomScript room_owing(std::size_t items) {
    auto script = archipelago_scripted_room::one_player_room();
    script.connected_and_items_in_one_frame = true;
    script.slots[0].items.assign(items, {.item = 77, .location = -1, .player = 0});
    return script;
  }
  test_support::TempDir dir;
  archipelago_test_server::TestServer server;
  archipelago_scripted_room::ScriptedRoom room;
  HostStore store{dir / "journal.json"};
  test_support::TestGameAdapter game;
  ArchipelagoConnector connector{dir / "cache"};
};

void BM_DeliverEndToEndLive(benchmark::State& state) {
  const auto items = static_cast<std::size_t>(state.range(0));
  std::size_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<LiveSession>(items);
    RunnerConfig config = kConfig;
    config.endpoint = session->server.url();
    Instant now = Instant{} + 1h;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    state.ResumeTiming();
    SessionRunner runner(config, session->connector, now);
    steps = 0;
    while (session->game.ledger().size() < items) {
      now += 25ms;
      auto status = runner.step(now, session->game, session->store);
      ++steps;
      if (!status || std::chrono::steady_clock::now() > deadline) {
        state.SkipWithError("not every item was delivered");
        return;
      }
      std::this_thread::yield();
    }
    state.PauseTiming();
    runner.disconnect();
    session.reset();
    state.ResumeTiming();
  }
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_DeliverEndToEndLive)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The journal writes of the delivery above alone: the bind, then per item the write-ahead and
// the outcome, as checkpoints of the same records in the same order.
void BM_DeliveryJournalWrites(benchmark::State& state) {
  const auto items = static_cast<std::size_t>(state.range(0));
  const SessionIdentity& identity = kIdentity;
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
      const Effect effect = item_effect(i);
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
BENCHMARK(BM_DeliveryJournalWrites)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kestrune_client_core
