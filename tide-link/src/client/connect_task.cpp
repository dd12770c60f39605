/*
 * Carries out the whole client handshake in one coroutine. It opens the socket, takes the server's
 * RoomInfo, gathers a data package for the room's games from the cache and then from the server,
 * sends Connect and builds the session from the reply. The steps depend on that order, since each
 * message awaited is the answer to the step before it. A failed step ends the coroutine with its
 * error, except that cache trouble only leads to more being requested. File work is packed into
 * jobs that own their data and run on the blocking pool.
 */
#include "tide_link/client/connect_task.h"

#include <chrono>
#include <unordered_map>

#include "tide_link/cache/cache_root.h"
#include "tide_link/cache/data_package_cache.h"
#include "tide_link/env/env.h"
#include "tide_link/log.h"
#include "tide_link/util/blocking_work.h"
#include "tide_link/util/signed_duration.h"

namespace tide_link {
namespace {

constexpr std::string_view kTarget = "tide_link::client";

bool has_scheme(std::string_view url) {
  return url.starts_with("ws://") || url.starts_with("wss://");
}

boost::asio::awaitable<Result<Socket, ClientError>> open_with_scheme_rule(
    const std::string& url, const ConnectOptions& options, const ReceivedBytesCounter& received) {
  // A URL that names its scheme is tried once, exactly as given; the fallback to plain below
  // applies only to bare addresses.
  if (has_scheme(url)) co_return co_await open_socket(url, options.tls, options.resolver, received);
  auto secure = co_await open_socket("wss://" + url, options.tls, options.resolver, received);
  // Only a WebSocket error leads on to the plain attempt. Any other kind of ClientError is
  // returned at once.
  if (secure || !std::holds_alternative<ClientError::WebSocket>(secure.error().value)) {
    co_return secure;
  }
  auto plain = co_await open_socket("ws://" + url, options.tls, options.resolver, received);
  if (plain) co_return plain;
  // When both attempts fail, the caller gets the error of the wss attempt and the one from ws is
  // dropped.
  co_return secure;
}

// Built out of line: moved where it was built, GCC 12 takes the nested variant's other
// alternative for uninitialized memory (-Wmaybe-uninitialized).
[[gnu::noinline]] ClientError no_game_or_tag_error(const InternedSet& tags) {
  return ClientError{ClientError::Usage{UsageError{UsageError::NoGameOrTag{tags}}}};
}

using PackageMap = std::unordered_map<InternedString, GameData>;

// The cache's file work as jobs for the blocking pool, one job for all of a room's games so that
// the handshake waits on the pool once per step, each job doing one file operation at a time.
// Made outside the coroutine (GCC 12 miscompiles init-captures of a coroutine's own variables).
auto load_from_cache(std::shared_ptr<Env> env, std::filesystem::path root, ChecksumMap checksums) {
  // The job owns its env, root and checksums, so it can still run after the coroutine that asked
  // for it has been destroyed.
  return [env = std::move(env), root = std::move(root), checksums = std::move(checksums)] {
    PackageMap loaded;
    for (const auto& [name, checksum] : checksums) {
      // A game that yields no data is left out of the map instead of failing the job, so it can be
      // requested from the server.
      if (auto data = load_cached_data_package(*env, root, name, checksum)) {
        loaded.insert_or_assign(name, std::move(*data));
      }
    }
    return loaded;
  };
}

auto store_in_cache(std::shared_ptr<Env> env, std::filesystem::path root, PackageMap received) {
  return [env = std::move(env), root = std::move(root), received = std::move(received)] {
    for (const auto& [name, data] : received) store_data_package(*env, root, name, data);
  };
}

}  // namespace

boost::asio::awaitable<Result<ConnectedSession, ClientError>> connect_task(
    std::string url, InternedString slot_name, std::optional<InternedString> game,
    ConnectOptions options, ReceivedBytesCounter received,
    std::shared_ptr<HandshakeProgress> progress) {
  // A connection without a game needs at least one of these three tags. No game with the tag
  // "Tracker" passes, while no game and no tags fails here, before any network traffic.
  if (!game && !name_set_contains(options.tags, intern("HintGame")) &&
      !name_set_contains(options.tags, intern("Tracker")) &&
      !name_set_contains(options.tags, intern("TextOnly"))) {
    co_return Err(no_game_or_tag_error(options.tags));
  }

  auto opened = co_await open_with_scheme_rule(url, options, received);
  if (!opened) co_return Err(std::move(opened).error());
  Socket socket = std::move(*opened);
  // Set only once the socket is open, so whoever shares the progress object can tell the opening
  // phase from the wait for messages. The pointer may be null.
  if (progress) progress->opened = true;

  log(LogLevel::Debug, kTarget, "Awaiting RoomInfo...");
  SocketEntry entry = co_await socket.receive_next_message();
  // The entry holds either an error or a server message. The error has to be ruled out first,
  // because std::get on the wrong alternative throws.
  if (auto* error = std::get_if<ClientError>(&entry)) co_return Err(std::move(*error));
  auto* room_message = std::get_if<RoomInfo>(&std::get<ServerMessage>(entry));
  if (!room_message) {
    co_return Err(unexpected_response_error(std::get<ServerMessage>(entry), "RoomInfo"));
  }
  RoomInfo room = std::move(*room_message);
  // Taken right after RoomInfo arrives. Measured later, the difference would also contain the time
  // spent on the cache and the data packages.
  const SignedDuration clock_offset =
      signed_difference(time_point_from_system(std::chrono::system_clock::now()), room.time);

  log(LogLevel::Debug, kTarget, "Loading Cached DataPackages...");
  // An empty root means that there is no cache: both the load and the store are skipped and the
  // handshake carries on with the server's data alone.
  std::filesystem::path root;
  if (options.cache_dir) {
    root = *options.cache_dir;
  } else if (auto found = default_cache_dir()) {
    root = *found;
  } else {
    log(LogLevel::Error, kTarget, "{}", found.error());
  }
  // The cache's file work runs on the blocking pool, one operation at a time; it keeps the env
  // alive, as an abandoned handshake leaves a running operation to finish on its own.
  const std::shared_ptr<Env> env =
      options.cache_env ? options.cache_env : std::shared_ptr<Env>(&posix_env(), [](Env*) {});
  PackageMap packages;
  if (!root.empty() && !room.datapackage_checksums.empty()) {
    packages = co_await run_blocking(load_from_cache(env, root, room.datapackage_checksums));
  }

  // With nothing missing, the whole GetDataPackage exchange is skipped and the next message
  // awaited is the reply to Connect.
  const std::vector<std::string> missing = missing_games(room.datapackage_checksums, packages);
  if (!missing.empty()) {
    log(LogLevel::Debug, kTarget, "Awaiting DataPackage...");
    auto sent = socket.send_message(ClientMessage{ClientMessage::GetDataPackage{missing}});
    if (!sent) co_return Err(std::move(sent).error());
    SocketEntry answer = co_await socket.receive_next_message();
    if (auto* error = std::get_if<ClientError>(&answer)) co_return Err(std::move(*error));
    auto* package = std::get_if<DataPackage>(&std::get<ServerMessage>(answer));
    if (!package) {
      co_return Err(unexpected_response_error(std::get<ServerMessage>(answer), "DataPackage"));
    }
    log(LogLevel::Debug, kTarget, "Writing new entries to cache...");
    // The job gets its own copy of the games, and that copy must be made before the loop below
    // moves the data out of the package.
    if (!root.empty()) co_await run_blocking(store_in_cache(env, root, package->data.games));
    // A package from the server replaces an entry of the same name that is already in the map.
    for (auto& [name, data] : package->data.games) packages.insert_or_assign(name, std::move(data));
  }

  log(LogLevel::Debug, kTarget, "Awaiting Connected...");
  ClientMessage::Connect connect;
  connect.password = options.password;
  // May be empty here, in which case the check at the top has found one of the three tags.
  connect.game = game;
  connect.name = slot_name;
  connect.uuid = "";
  connect.version = NetworkVersion{0, 6, 6, "Version"};
  connect.items_handling = items_handling_flags(options.items_handling);
  connect.tags = options.tags;
  connect.slot_data = true;
  auto sent = socket.send_message(ClientMessage{std::move(connect)});
  if (!sent) co_return Err(std::move(sent).error());

  SocketEntry reply = co_await socket.receive_next_message();
  if (auto* error = std::get_if<ClientError>(&reply)) co_return Err(std::move(*error));
  ServerMessage& message = std::get<ServerMessage>(reply);
  // Tested ahead of Connected so that the server's reasons reach the caller as a Refused error,
  // not as an unexpected response. An empty error list still gives Refused, with no reasons in it.
  if (auto* refused = std::get_if<ConnectionRefused>(&message)) {
    ClientError::Refused reasons;
    for (const std::string& code : refused->errors) {
      reasons.reasons.push_back(parse_refusal_reason(code));
    }
    co_return Err(ClientError{std::move(reasons)});
  }
  auto* connected = std::get_if<Connected>(&message);
  if (!connected) co_return Err(unexpected_response_error(message, "Connected"));
  // Socket, room, packages and the Connected message are all given up here, so nothing after this
  // call may use them.
  auto session = build_session_tables(std::move(socket), std::move(room), std::move(packages),
                                      std::move(*connected), clock_offset);
  if (!session) co_return Err(std::move(session).error());
  log(LogLevel::Info, kTarget, "Archipelago connection initialized successfully");
  co_return std::move(*session);
}

}  // namespace tide_link
