#pragma once
// A message for the user with every player, item and location number replaced by the session's
// records: a PrintJSON resolved against the session, or a plain Print wrapped the same way.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "tide_link/client/client_error.h"
#include "tide_link/client/connected_session.h"
#include "tide_link/client/rich_text.h"
#include "tide_link/data/resolved_item.h"
#include "tide_link/protocol/network_print.h"
#include "tide_link/result.h"

namespace tide_link {

struct ResolvedPrint {
  struct ItemSend {
    RichText data;
    ResolvedItem item;
  };
  struct ItemCheat {
    RichText data;
    ResolvedItem item;
  };
  struct Hint {
    RichText data;
    ResolvedItem item;
    bool found = false;
  };
  struct Join {
    RichText data;
    PlayerPtr player;
    std::vector<std::string> tags;
  };
  struct Part {
    RichText data;
    PlayerPtr player;
  };
  struct Chat {
    RichText data;
    PlayerPtr player;
    std::string message;
  };
  struct ServerChat {
    RichText data;
    std::string message;
  };
  struct Tutorial {
    RichText data;
  };
  struct TagsChanged {
    RichText data;
    PlayerPtr player;
    std::vector<std::string> tags;
  };
  struct CommandResult {
    RichText data;
  };
  struct AdminCommandResult {
    RichText data;
  };
  struct Goal {
    RichText data;
    PlayerPtr player;
  };
  struct Release {
    RichText data;
    PlayerPtr player;
  };
  struct Collect {
    RichText data;
    PlayerPtr player;
  };
  struct Countdown {
    RichText data;
    std::uint64_t countdown = 0;
  };
  // A print of a kind the protocol model does not know, or a plain Print.
  struct Unknown {
    RichText data;
  };

  // In the order of NetworkPrint's kinds.
  using Kind =
      std::variant<ItemSend, ItemCheat, Hint, Join, Part, Chat, ServerChat, Tutorial, TagsChanged,
                   CommandResult, AdminCommandResult, Goal, Release, Collect, Countdown, Unknown>;
  Kind kind;

  // The resolved text parts, whatever the kind.
  const RichText& data() const {
    return std::visit([](const auto& print) -> const RichText& { return print.data; }, kind);
  }
};

// Resolves `print` against the session; players are looked up in the own team except the two
// players of an ItemCheat, which are looked up in its team. Text parts that name an item or a
// location need it in an indexed game (Protocol MissingItem / MissingLocation); the item of an
// ItemSend, ItemCheat or Hint falls back to placeholders. A missing player fails with
// MissingPlayer, a player's game without a package with MissingDataPackage. Changes nothing.
// Owner's thread.
Result<ResolvedPrint, ClientError> resolve_print_json(const NetworkPrint& print,
                                                      const ConnectedSession& session);

// An Unknown print holding one Text part with `text`.
ResolvedPrint plain_print(std::string text);

}  // namespace tide_link
