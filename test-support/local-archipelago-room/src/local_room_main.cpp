// local-archipelago-room: a stand-in Archipelago server on this machine, for trying the client
// without a real server. It serves one room with the slot the demo patch names, and writes that
// patch.
//
//   local-archipelago-room serve [--port N] [--seconds N] [--items N]
//       Listens on 127.0.0.1:N (default 38281; 0: a free port of the system's choice) until
//       killed, or for N seconds. Once the slot has connected, another world sends it a few
//       supported rewards and one reward the client does not support, one every 700 ms. Checks
//       of the slot's locations are confirmed and hand back the slot's own items found there;
//       the goal is recorded. With --items N the slot is instead handed N supported rewards at
//       once (for measuring a client that holds many). Prints "listening on ws://127.0.0.1:N"
//       once clients may connect, then one line for each thing that happens, and the slot's
//       records when it stops.
//   local-archipelago-room write-patch PATH
//       Writes the demo patch archive (.apzol2) for that room to PATH.
//   local-archipelago-room demo-locations
//       Prints the locations the demo's player checks, in order, as "ID,ID,...".
//
// Exit codes: 0 done, 1 the port cannot be bound or the patch not written, 2 bad usage.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "archipelago_scripted_room/scripted_room.h"
#include "archipelago_test_server/test_server.h"
#include "local_archipelago_room/demo_room.h"
#include "zolvin_patch_fixture/valid_patch.h"

namespace {

std::atomic<bool> stop_requested{false};

void request_stop(int) { stop_requested = true; }

int usage() {
  std::fprintf(stderr,
               "usage: local-archipelago-room serve [--port N] [--seconds N] [--items N]\n"
               "       local-archipelago-room write-patch PATH\n"
               "       local-archipelago-room demo-locations\n");
  return 2;
}

std::optional<std::uint64_t> parse_count(std::string_view text, std::uint64_t max) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

// Prints what happened in the room since the last call, from the room's own records.
class RoomReporter {
 public:
  RoomReporter(const archipelago_scripted_room::ScriptedRoom& room,
               const archipelago_scripted_room::RoomScript& script,
               const local_archipelago_room::DemoNames& names)
      : room_(room), script_(script), names_(names), slot_name_(name_of(kDemoSlot)) {}

  void print_news() {
    if (!connected_ && room_.connected_slot() == kDemoSlot) {
      connected_ = true;
      say(slot_name_ + " connected as slot " + std::to_string(kDemoSlot));
    }
    for (const std::int64_t id : room_.location_checks()) {
      if (reported_.insert(id).second) {
        say(slot_name_ + " reports checking " + quoted_location(id));
      }
    }
    for (const std::int64_t id : room_.checked_locations_of(kDemoSlot)) {
      if (confirmed_.insert(id).second) say("confirmed " + quoted_location(id));
    }
    const auto items = room_.items_of(kDemoSlot);
    for (; handed_ < items.size(); ++handed_) {
      const tide_link::NetworkItem& item = items[handed_];
      const std::string what = "handed \"" + names_.item(item.item) + "\" (item " +
                               std::to_string(item.item) + ") to " + slot_name_;
      if (item.player == kDemoSlot) {
        ++own_world_;
        say(what + ", found in its own world at " + quoted_location(item.location));
      } else {
        say(what + ", sent by " + name_of(item.player) + " (slot " + std::to_string(item.player) +
            ")");
      }
    }
    if (!goal_) {
      const auto updates = room_.status_updates();
      goal_ = std::find(updates.begin(), updates.end(), 30) != updates.end();
      if (goal_) say(slot_name_ + " reports the goal reached");
    }
  }

  void print_records() {
    print_news();
    say("== records of slot " + std::to_string(kDemoSlot) + " \"" + slot_name_ + "\"");
    say("items handed: " + std::to_string(handed_) + " (" + std::to_string(handed_ - own_world_) +
        " from other worlds, " + std::to_string(own_world_) + " from its own world)");
    say("locations reported: " + std::to_string(reported_.size()) +
        "; confirmed: " + std::to_string(confirmed_.size()));
    say(std::string("goal reported: ") + (goal_ ? "yes" : "no"));
  }

 private:
  static void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  std::string name_of(std::uint32_t slot) const {
    for (const auto& entry : script_.slots) {
      if (entry.slot == slot) return entry.name;
    }
    return "slot " + std::to_string(slot);
  }
  std::string quoted_location(std::int64_t id) const {
    return "\"" + names_.location(id) + "\" (location " + std::to_string(id) + ")";
  }

  static constexpr std::uint32_t kDemoSlot = local_archipelago_room::kDemoSlot;

  const archipelago_scripted_room::ScriptedRoom& room_;
  const archipelago_scripted_room::RoomScript& script_;
  const local_archipelago_room::DemoNames& names_;
  std::string slot_name_;
  bool connected_ = false;
  std::set<std::int64_t> reported_;
  std::set<std::int64_t> confirmed_;
  std::size_t handed_ = 0;
  std::size_t own_world_ = 0;
  bool goal_ = false;
};

// N supported rewards, their item ids running through 1 to 188.
std::vector<tide_link::NetworkItem> many_items(std::uint64_t count) {
  std::vector<tide_link::NetworkItem> items;
  for (std::uint64_t i = 0; i < count; ++i) {
    items.push_back({.item = static_cast<std::int64_t>(1 + i % 188),
                     .location = 5,
                     .player = local_archipelago_room::kSendingSlot});
  }
  return items;
}

int serve(std::uint16_t port, std::optional<std::uint64_t> seconds,
          std::optional<std::uint64_t> item_count) {
  std::signal(SIGINT, request_stop);
  std::signal(SIGTERM, request_stop);
  std::optional<archipelago_test_server::TestServer> server;
  try {
    archipelago_test_server::TestServerOptions options;
    options.port = port;
    server.emplace(std::move(options));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "local-archipelago-room: cannot listen on 127.0.0.1:%u: %s\n",
                 static_cast<unsigned>(port), error.what());
    return 1;
  }
  const archipelago_scripted_room::RoomScript script = local_archipelago_room::demo_room();
  const local_archipelago_room::DemoNames names(script);
  archipelago_scripted_room::ScriptedRoom room(*server, script);
  RoomReporter reporter(room, script, names);
  std::printf("listening on %s\n", server->url().c_str());
  std::fflush(stdout);

  using Clock = std::chrono::steady_clock;
  // The other world's items arrive one by one, as its player finds them.
  constexpr auto kItemInterval = std::chrono::milliseconds(700);
  const std::optional<Clock::time_point> end =
      seconds ? std::optional(Clock::now() + std::chrono::seconds(*seconds)) : std::nullopt;
  const std::vector<tide_link::NetworkItem> items = local_archipelago_room::demo_items();
  std::size_t sent = 0;
  std::optional<Clock::time_point> next_item_at;
  while (!stop_requested && (!end || Clock::now() < end)) {
    // Short turns so that a stop request or the end is seen soon.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool connected = room.connected_slot() == local_archipelago_room::kDemoSlot;
    if (connected && item_count && sent == 0) {
      room.give_items(many_items(*item_count), local_archipelago_room::kDemoSlot);
      sent = items.size();
    }
    if (connected && !next_item_at) next_item_at = Clock::now() + kItemInterval;
    if (next_item_at && sent < items.size() && Clock::now() >= *next_item_at) {
      room.give_items({items[sent++]}, local_archipelago_room::kDemoSlot);
      *next_item_at += kItemInterval;
    }
    reporter.print_news();
  }
  reporter.print_records();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  if (args[0] == "write-patch") {
    if (args.size() != 2) return usage();
    if (!game_adapter_test::write_patch_archive(std::string(args[1]),
                                                game_adapter_test::valid_patch())) {
      std::fprintf(stderr, "local-archipelago-room: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (args[0] == "demo-locations") {
    if (args.size() != 1) return usage();
    std::string list;
    for (const std::int64_t id : local_archipelago_room::demo_checked_locations()) {
      list += (list.empty() ? "" : ",") + std::to_string(id);
    }
    std::printf("%s\n", list.c_str());
    return 0;
  }
  if (args[0] != "serve") return usage();
  std::uint16_t port = local_archipelago_room::kDefaultPort;
  std::optional<std::uint64_t> seconds;
  std::optional<std::uint64_t> item_count;
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return usage();
    if (args[i] == "--port") {
      const auto value = parse_count(args[i + 1], 65535);
      if (!value) return usage();
      port = static_cast<std::uint16_t>(*value);
    } else if (args[i] == "--items") {
      item_count = parse_count(args[i + 1], 100000);
      if (!item_count) return usage();
    } else if (args[i] == "--seconds") {
      seconds = parse_count(args[i + 1], 86400);
      if (!seconds) return usage();
    } else {
      return usage();
    }
  }
  return serve(port, seconds, item_count);
}
