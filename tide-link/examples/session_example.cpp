// A small program that holds one session with an Archipelago server: it connects, prints every
// event it gets (prints as their text), reports one location as checked and says one chat line,
// and ends once its chat line has come back, when the connection ends, or after a time limit.
//
//   tide_link_session_example <url> <slot name> <game> [password] [--seconds N]
//
// Exit status 0 when the session ran (also when the server ended it afterwards); 1 with the
// error's text on standard error when the connection could not be made; 2 for bad arguments.
// For wss:// it trusts the built-in roots and then the system's store (SSL_CERT_FILE applies).

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tide_link/client/archipelago_client.h"
#include "tide_link/client/client_requests.h"
#include "tide_link/client/rich_text.h"

namespace {

using namespace tide_link;

constexpr std::string_view kChatLine = "hello from the tide-link session example";
constexpr std::chrono::milliseconds kPollInterval{20};

struct Arguments {
  std::string url;
  std::string slot_name;
  std::string game;
  std::optional<std::string> password;
  std::chrono::seconds limit{30};
};

std::optional<Arguments> parse_arguments(int argc, char** argv) {
  std::vector<std::string_view> positional;
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--seconds" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      int seconds = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      if (error != std::errc{} || end != value.data() + value.size() || seconds <= 0) {
        return std::nullopt;
      }
      arguments.limit = std::chrono::seconds(seconds);
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.size() < 3 || positional.size() > 4) return std::nullopt;
  arguments.url = positional[0];
  arguments.slot_name = positional[1];
  arguments.game = positional[2];
  if (positional.size() == 4) arguments.password = std::string(positional[3]);
  return arguments;
}

// One line describing `event`.
std::string describe(const ClientEvent& event, const ConnectedSession* session) {
  struct Describe {
    const ConnectedSession* session;
    std::string operator()(const ClientEvent::Connected&) const {
      if (session == nullptr) return "connected";
      return "connected as team " + std::to_string(session->team) + ", slot " +
             std::to_string(session->slot);
    }
    std::string operator()(const ClientEvent::RoomChanged& changed) const {
      return "room changed (" + std::to_string(changed.changes.size()) + " changes)";
    }
    std::string operator()(const ClientEvent::Print& print) const {
      return "print: " + render_rich_text(print.print.data());
    }
    std::string operator()(const ClientEvent::ReceivedItems& received) const {
      std::string text = "received items from index " + std::to_string(received.index);
      if (session == nullptr) return text;
      for (const ReceivedItem& item : session->history) {
        if (item.index >= received.index) text += "; " + item.item.item.name.str();
      }
      return text;
    }
    std::string operator()(const ClientEvent::Error& error) const {
      return "error: " + to_string(error.error);
    }
    std::string operator()(const ClientEvent::Bounced&) const { return "bounced"; }
    std::string operator()(const ClientEvent::DeathLink& death) const {
      return "death link from " + death.source;
    }
    std::string operator()(const ClientEvent::SetReply& reply) const {
      return "set reply for " + reply.key;
    }
  };
  return std::visit(Describe{session}, event.value);
}

bool is_ending_placeholder(const ClientEvent& event) {
  const auto* error = std::get_if<ClientEvent::Error>(&event.value);
  return error != nullptr && std::holds_alternative<ClientError::Elsewhere>(error->error.value);
}

bool is_own_chat_line(const ClientEvent& event) {
  const auto* print = std::get_if<ClientEvent::Print>(&event.value);
  return print != nullptr &&
         render_rich_text(print->print.data()).find(kChatLine) != std::string::npos;
}

// Reports the lowest unchecked location of the slot and says the chat line; failures are
// printed and leave the session running.
void send_requests(ConnectedSession& session) {
  std::optional<std::int64_t> unchecked;
  for (const auto& [id, checked] : session.locations) {
    if (!checked && (!unchecked || id < *unchecked)) unchecked = id;
  }
  if (unchecked) {
    auto marked = mark_locations_checked(session, {*unchecked});
    if (marked) {
      std::printf("checked location %lld\n", static_cast<long long>(*unchecked));
    } else {
      std::printf("could not check location: %s\n", to_string(marked.error()).c_str());
    }
  } else {
    std::printf("no unchecked location to report\n");
  }
  auto said =
      session.socket.send_message(ClientMessage{ClientMessage::Say{std::string(kChatLine)}});
  if (said) {
    std::printf("said: %.*s\n", static_cast<int>(kChatLine.size()), kChatLine.data());
  } else {
    std::printf("could not say the chat line: %s\n", to_string(said.error()).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> arguments = parse_arguments(argc, argv);
  if (!arguments) {
    std::fprintf(stderr, "usage: %s <url> <slot name> <game> [password] [--seconds N]\n",
                 argc > 0 ? argv[0] : "tide_link_session_example");
    return 2;
  }
  ConnectOptions options;
  options.password = arguments->password;
  options.items_handling = ItemsHandling{};
  options.items_handling->own_world = true;
  options.items_handling->starting_inventory = true;
  ArchipelagoClient client =
      connect_client(arguments->url, arguments->slot_name, arguments->game, std::move(options));

  const auto deadline = std::chrono::steady_clock::now() + arguments->limit;
  bool was_connected = false;
  bool echoed = false;
  while (!echoed && !client.disconnected() && std::chrono::steady_clock::now() < deadline) {
    for (const ClientEvent& event : client.poll_events()) {
      // The error that ends the connection comes as a placeholder; the handle's full error is
      // printed once the loop ends.
      if (is_ending_placeholder(event)) continue;
      std::printf("%s\n", describe(event, client.session()).c_str());
      echoed = echoed || is_own_chat_line(event);
      if (std::holds_alternative<ClientEvent::Connected>(event.value) && client.session()) {
        was_connected = true;
        send_requests(*client.session());
      }
    }
    std::fflush(stdout);
    std::this_thread::sleep_for(kPollInterval);
  }

  if (client.disconnected()) {
    const std::string text = to_string(*client.error());
    if (!was_connected) {
      std::fprintf(stderr, "connection failed: %s\n", text.c_str());
      return 1;
    }
    std::printf("disconnected: %s\n", text.c_str());
  } else if (!was_connected) {
    std::fprintf(stderr, "connection failed: no answer within %lld seconds\n",
                 static_cast<long long>(arguments->limit.count()));
    return 1;
  } else {
    std::printf("done\n");
  }
  return 0;
}
