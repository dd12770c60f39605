// local-archipelago-room: a stand-in Archipelago server on this machine, for trying the client
// without a real server. It serves one room with the slot the demo patch names, and writes that
// patch.
//
//   local-archipelago-room serve [--port N] [--seconds N] [--items N]
//       Listens on 127.0.0.1:N (default 38281; 0: a free port of the system's choice) until
//       killed, or for N seconds. Once the slot has connected, it is handed a few supported
//       rewards and one reward the client does not support, or with --items N that many supported
//       rewards (for measuring a client that holds many). Prints "listening on
//       ws://127.0.0.1:N" once clients may connect.
//   local-archipelago-room write-patch PATH
//       Writes the demo patch archive (.apzol2) for that room to PATH.
//
// Exit codes: 0 done, 1 the port cannot be bound or the patch not written, 2 bad usage.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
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
               "       local-archipelago-room write-patch PATH\n");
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
  archipelago_scripted_room::ScriptedRoom room(*server, local_archipelago_room::demo_room());
  std::printf("listening on %s\n", server->url().c_str());
  std::fflush(stdout);

  using Clock = std::chrono::steady_clock;
  const std::optional<Clock::time_point> end =
      seconds ? std::optional(Clock::now() + std::chrono::seconds(*seconds)) : std::nullopt;
  bool handed = false;
  while (!stop_requested && (!end || Clock::now() < end)) {
    // Short waits so that a stop request or the end is seen soon.
    const bool connected = room.wait_until([&] { return room.connected_slot().has_value(); },
                                           std::chrono::milliseconds(100));
    if (connected && !handed) {
      const auto items =
          item_count ? many_items(*item_count) : local_archipelago_room::demo_items();
      room.give_items(items, local_archipelago_room::kDemoSlot);
      std::printf("handed %zu items to slot %u\n", items.size(),
                  static_cast<unsigned>(local_archipelago_room::kDemoSlot));
      std::fflush(stdout);
      handed = true;
    }
    if (connected) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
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
