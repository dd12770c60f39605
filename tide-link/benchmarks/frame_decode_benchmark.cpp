// Decoding one realistic server frame into records: a RoomInfo, a Connected with 50 players and
// slots, and a ReceivedItems with 5,000 items, as a server sends them on a fresh connection. A
// RapidJSON parse of the same text (document tree only, no records) runs beside it as a baseline.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <string>
#include <variant>

#include "tide_link/protocol/server_message.h"

namespace {

// Also bounds the player numbers in the items, so each item names a slot that the Connected packet
// lists.
constexpr int kPlayers = 50;
// Items per frame, and the factor behind items_per_second; every frame measured here must hold
// exactly this many.
constexpr int kItems = 5000;

std::string room_info_packet() {
  return R"({"cmd":"RoomInfo","version":{"major":0,"minor":6,"build":6,"class":"Version"},)"
         R"("generator_version":{"major":0,"minor":6,"build":5,"class":"Version"},)"
         R"("tags":["AP","WebHost"],"password":false,)"
         R"("permissions":{"release":2,"collect":2,"remaining":1},"hint_cost":10,)"
         R"("location_check_points":1,"games":["Archipelago","Zolvin 2","A Link to the Past"],)"
         R"("datapackage_checksums":{"Archipelago":"ac9141e9ad0318df2fa27da5f20c50a842afeecb",)"
         R"("Zolvin 2":"2d59b2fbb5dab5ad6e2f27fd5e5a3a0e0c2d9b1c",)"
         R"("A Link to the Past":"5d7f4a3b0b4c1d0a9e8f7c6b5a493827161504f3"},)"
         R"("seed_name":"52918312735447810215","time":1734567890.1234567})";
}

std::string connected_packet() {
  std::string players;
  std::string slots;
  // One pass fills both the players array and the slot_info object, so the two agree. Slot 2
  // becomes a player with "slot":2 and a "2" key whose game is "A Link to the Past", as even slots
  // have.
  for (int slot = 1; slot <= kPlayers; ++slot) {
    const std::string n = std::to_string(slot);
    if (slot > 1) {
      players += ",";
      slots += ",";
    }
    players += R"({"team":0,"slot":)" + n + R"(,"alias":"Player )" + n +
               R"( the Runner","name":"P)" + n + R"(","class":"NetworkPlayer"})";
    slots += "\"" + n + R"(":{"name":"P)" + n + R"(","game":")" +
             (slot % 2 ? "Zolvin 2" : "A Link to the Past") +
             R"(","type":1,"group_members":[],"class":"NetworkSlot"})";
  }
  std::string missing;
  // Runs from 7300000 to 7300299; the checked locations below continue at 7300300, so no location
  // is both missing and checked.
  for (int location = 0; location < 300; ++location) {
    if (location > 0) missing += ",";
    missing += std::to_string(7'300'000 + location);
  }
  return R"({"cmd":"Connected","team":0,"slot":1,"players":[)" + players +
         R"(],"missing_locations":[)" + missing +
         R"(],"checked_locations":[7300300,7300301],"slot_data":{"goal":2,"death_link":false,)"
         R"("seed":"52918312735447810215","options":{"shuffle":true,"keys":[1,2,3]}},)"
         R"("slot_info":{)" +
         slots + R"(},"hint_points":12})";
}

std::string received_items_packet() {
  std::string items;
  for (int i = 0; i < kItems; ++i) {
    if (i > 0) items += ",";
    // Item ids repeat every 400 entries while locations are all distinct. Entry 401 has item
    // 7200001, location 7300401, player 2 and flags 1.
    items += R"({"item":)" + std::to_string(7'200'000 + i % 400) + R"(,"location":)" +
             std::to_string(7'300'000 + i) + R"(,"player":)" + std::to_string(1 + i % kPlayers) +
             R"(,"flags":)" + std::to_string(i % 5) + R"(,"class":"NetworkItem"})";
  }
  return R"({"cmd":"ReceivedItems","index":0,"items":[)" + items + "]}";
}

// Built once, on first use. The benchmarks fetch it before their timed loop, so assembling the
// text is not measured.
const std::string& realistic_frame() {
  static const std::string frame =
      "[" + room_info_packet() + "," + connected_packet() + "," + received_items_packet() + "]";
  return frame;
}

// The same items packet without RoomInfo and Connected, so comparing the two decode benchmarks
// shows what those packets add.
const std::string& received_items_frame() {
  static const std::string frame = "[" + received_items_packet() + "]";
  return frame;
}

// Times decoding of one frame. A decode error marks the run as failed and returns before the rates
// are set, so a broken frame reports no throughput.
void decode_or_abort(benchmark::State& state, const std::string& frame) {
  for (auto _ : state) {
    auto decoded = tide_link::decode_server_frame(frame);
    if (!decoded.ok()) {
      state.SkipWithError(decoded.error().to_string().c_str());
      // SkipWithError() does not leave the loop by itself, so the return is needed.
      return;
    }
    // Keeps the optimiser from dropping a decode whose result is otherwise unused.
    benchmark::DoNotOptimize(decoded->data());
  }
  // Totals over all iterations: 10 iterations count as 50,000 items. The library divides by the
  // elapsed time.
  state.SetItemsProcessed(state.iterations() * kItems);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}

// items_per_second counts the NetworkItems of the frame.
void BM_DecodeRealisticFrame(benchmark::State& state) { decode_or_abort(state, realistic_frame()); }
BENCHMARK(BM_DecodeRealisticFrame);

void BM_DecodeReceivedItems(benchmark::State& state) {
  decode_or_abort(state, received_items_frame());
}
BENCHMARK(BM_DecodeReceivedItems);

void BM_RapidJsonTreeOfRealisticFrame(benchmark::State& state) {
  const std::string& frame = realistic_frame();
  for (auto _ : state) {
    // A new document each time, so every iteration pays for allocating and freeing its tree, as
    // the record decode does for its result. This Parse overload leaves the shared frame text
    // unmodified.
    rapidjson::Document document;
    document.Parse(frame.data(), frame.size());
    if (document.HasParseError()) {
      state.SkipWithError("RapidJSON could not parse the frame");
      return;
    }
    // Size() needs an array at the root, which the frame has: one element per packet, three here.
    benchmark::DoNotOptimize(document.Size());
  }
  // The same totals as in decode_or_abort(), so the baseline's rates compare directly with those
  // of BM_DecodeRealisticFrame.
  state.SetItemsProcessed(state.iterations() * kItems);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}
BENCHMARK(BM_RapidJsonTreeOfRealisticFrame);

}  // namespace

BENCHMARK_MAIN();
