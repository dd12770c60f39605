// What one runner step costs the bridge: the runner observes the game once and then asks
// is_effect_applied for every permanent journal record, each question answered from that look.
// Measured here for 1,000 questions against a snapshot with 10,000 receipts, beside one bare read
// and parse of the same file; the ratio of the two is the figure to watch. (Effect ids are kept
// short here so that 10,000 receipts and their permanent states fit in the 1 MiB a document may
// hold.)

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "fault_env/forwarding_env.h"
#include "fault_env/temp_dir.h"
#include "kestrune_file_bridge/bridge_client.h"
#include "kestrune_file_bridge/document_io.h"
#include "tide_link/json/json_writer.h"

namespace {

using kestrune_file_bridge::BridgeClient;
using kestrune_file_bridge::Profile;
using tide_link::JsonObject;
using tide_link::JsonValue;

constexpr int kReceipts = 10'000;
constexpr int kQuestions = 1'000;

// The POSIX Env with a monotonic clock that stands still, so the heartbeat seen rising once
// stays fresh for the whole run.
class StillClockEnv final : public test_support::ForwardingEnv {
 public:
  StillClockEnv() : ForwardingEnv(tide_link::posix_env()) {}
  std::chrono::steady_clock::time_point monotonic_now() override { return {}; }
};

std::string receipt_id(int i) {
  char id[32];
  std::snprintf(id, sizeof id, "r:%05d", i);
  return id;
}

kestrune_client_core::Effect effect(int i) {
  return {receipt_id(i), kestrune_client_core::EffectKind::Permanent,
          JsonValue(JsonObject{{"item", JsonValue(i % 188 + 1)}})};
}

struct Bench {
  test_support::TempDir dir;
  StillClockEnv env;
  std::optional<BridgeClient> client;
  std::filesystem::path snapshot_path;
  std::size_t snapshot_bytes = 0;

  Bench() {
    // Built whole: assigning short literals trips a false -Wrestrict of GCC 12 at -O3.
    Profile profile{dir / "bridge", dir / "journal.json", "", "P", "Zolvin 2", "s", "c", {}, {}};
    auto opened = BridgeClient::open(env, profile);
    if (!opened) std::abort();
    client.emplace(std::move(*opened));
    auto paired = client->pair_session({"Zolvin 2", "seed", 0, 1},
                                       JsonValue(JsonObject{{"bridge_version", JsonValue(1)},
                                                            {"bridge_contract", JsonValue("c")}}));
    if (!paired) std::abort();
    snapshot_path = profile.bridge_dir / "snapshot.json";
    publish(1);
    (void)client->poll_snapshot();  // the baseline
    publish(2);
    if (auto fresh = client->poll_snapshot(); !fresh) {
      std::fprintf(stderr, "%s\n", fresh.error().c_str());
      std::abort();
    }
  }

  void publish(std::uint64_t heartbeat) {
    const auto& session = *client->session();
    std::vector<JsonObject::Member> receipts;
    std::vector<JsonObject::Member> states;
    for (int i = 0; i < kReceipts; ++i) {
      const auto e = effect(i);
      receipts.emplace_back(e.id, JsonValue(JsonObject{{"id", JsonValue(e.id)},
                                                       {"kind", JsonValue("Permanent")},
                                                       {"payload", e.payload}}));
      states.emplace_back(e.id, JsonValue(true));
    }
    JsonObject snapshot{
        {"version", JsonValue(1)},
        {"contract", JsonValue(session.contract)},
        {"challenge", JsonValue(session.challenge)},
        {"identity", JsonValue(JsonObject{{"game", JsonValue("Zolvin 2")},
                                          {"seed", JsonValue("seed")},
                                          {"team", JsonValue(0)},
                                          {"slot", JsonValue(1)},
                                          {"save", JsonValue("s")}})},
        {"boot", JsonValue("b")},
        {"heartbeat", JsonValue(heartbeat)},
        {"capabilities", JsonValue(JsonObject{{"locations", true},
                                              {"goal", true},
                                              {"death_link", false},
                                              {"permanent_effects", true},
                                              {"repeatable_effects", true}})},
        {"ready", JsonValue(true)},
        {"checked_locations", JsonValue(tide_link::JsonArray{})},
        {"goal", JsonValue(false)},
        {"receipts", JsonValue(JsonObject::from_unsorted(std::move(receipts)))},
        {"permanent_states", JsonValue(JsonObject::from_unsorted(std::move(states)))},
    };
    std::string text;
    tide_link::json_write_value(text, JsonValue(std::move(snapshot)));
    snapshot_bytes = text.size();
    if (text.size() > kestrune_file_bridge::kMaxDocumentBytes) {
      std::fprintf(stderr, "snapshot of %zu bytes is over the limit\n", text.size());
      std::abort();
    }
    if (!kestrune_file_bridge::write_document_bytes(env, snapshot_path, text)) std::abort();
  }
};

Bench& bench() {
  static Bench instance;
  return instance;
}

void BM_BareReadAndParse(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    auto bytes = kestrune_file_bridge::read_document_bytes(b.env, b.snapshot_path);
    auto parsed = kestrune_file_bridge::parse_snapshot(*bytes);
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["snapshot_bytes"] = static_cast<double>(b.snapshot_bytes);
}
BENCHMARK(BM_BareReadAndParse)->Unit(benchmark::kMillisecond);

void BM_BareRead(benchmark::State& state) {
  Bench& b = bench();
  std::string area;
  for (auto _ : state) {
    auto read = kestrune_file_bridge::read_document_into(b.env, b.snapshot_path, area);
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_BareRead)->Unit(benchmark::kMicrosecond);

void BM_StepOfThousandIsEffectApplied(benchmark::State& state) {
  Bench& b = bench();
  std::vector<kestrune_client_core::Effect> asked;
  for (int i = 0; i < kQuestions; ++i) asked.push_back(effect(i * 7));
  for (auto _ : state) {
    if (!b.client->observe_game().identity) std::abort();
    for (const auto& e : asked) {
      auto applied = b.client->is_effect_applied(e);
      if (!applied || !*applied) std::abort();
    }
  }
}
BENCHMARK(BM_StepOfThousandIsEffectApplied)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
