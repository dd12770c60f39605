#pragma once
// What the owner chooses for one connection to an Archipelago server.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tide_link/client/items_handling.h"
#include "tide_link/connection/tcp_connect.h"
#include "tide_link/connection/tls_client_config.h"
#include "tide_link/env/env.h"
#include "tide_link/interned_string.h"
#include "tide_link/protocol/room_info.h"

namespace tide_link {

struct ConnectOptions {
  // Sent as Connect's `password`; absent is sent as null.
  std::optional<std::string> password;
  // Root of the data-package cache; absent means the per-user default.
  std::optional<std::filesystem::path> cache_dir;
  // Sent as Connect's `tags`; also decides whether a connection without a game is allowed.
  InternedSet tags;
  // Trust for wss:// in place of the built-in root certificates.
  std::shared_ptr<const TlsClientConfig> tls;
  // Turned into Connect's `items_handling` (items_handling_flags).
  std::optional<ItemsHandling> items_handling;
  // The file seam the data-package cache works through; absent means posix_env(). Shared, as
  // the cache's file work may outlive the connection that started it.
  std::shared_ptr<Env> cache_env;
  // Turns the server's host name into addresses; absent means the system's resolver.
  std::shared_ptr<TcpResolver> resolver;
};

}  // namespace tide_link
