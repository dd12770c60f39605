#pragma once
// PrintJSON: a message for the user made of rich text parts, with the kind of event it reports and
// the values that belong to that kind. Every kind begins with its text parts.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "tide_link/json/buffered_value.h"
#include "tide_link/json/read_error.h"
#include "tide_link/protocol/network_item.h"
#include "tide_link/protocol/network_text.h"

namespace tide_link {

struct NetworkPrint {
  struct ItemSend {
    std::vector<NetworkText> data;  // the text parts, in the order received
    std::uint32_t receiving = 0;
    NetworkItem item;
    friend bool operator==(const ItemSend&, const ItemSend&) = default;
  };
  struct ItemCheat {
    std::vector<NetworkText> data;  // the text parts, in the order received
    std::uint32_t receiving = 0;
    NetworkItem item;
    std::uint32_t team = 0;
    friend bool operator==(const ItemCheat&, const ItemCheat&) = default;
  };
  struct Hint {
    std::vector<NetworkText> data;  // the text parts, in the order received
    std::uint32_t receiving = 0;
    NetworkItem item;
    bool found = false;
    friend bool operator==(const Hint&, const Hint&) = default;
  };
  struct Join {
    std::vector<NetworkText> data;  // the text parts, in the order received
    std::uint32_t team = 0;
    std::uint32_t slot = 0;
    std::vector<std::string> tags;
    friend bool operator==(const Join&, const Join&) = default;
  };
  struct Part {
    std::vector<NetworkText> data;  // the text parts, in the order received
    std::uint32_t team = 0;
    std::uint32_t slot = 0;
    friend bool operator==(const Part&, const Part&) = default;
  };
  struct Chat {
    std::vector<NetworkText> data;  // the text parts, in the order received
    std::uint32_t team = 0;
    std::uint32_t slot = 0;
    std::string message;
    friend bool operator==(const Chat&, const Chat&) = default;
  };
  struct ServerChat {
    std::vector<NetworkText> data;  // the text parts, in the order received
    std::string message;
    friend bool operator==(const ServerChat&, const ServerChat&) = default;
  };
  struct Tutorial {
    std::vector<NetworkText> data;  // the text parts, in the order received
    friend bool operator==(const Tutorial&, const Tutorial&) = default;
  };
  struct TagsChanged {
    std::vector<NetworkText> data;  // the text parts, in the order received
    std::uint32_t team = 0;
    std::uint32_t slot = 0;
    std::vector<std::string> tags;
    friend bool operator==(const TagsChanged&, const TagsChanged&) = default;
  };
  struct CommandResult {
    std::vector<NetworkText> data;  // the text parts, in the order received
    friend bool operator==(const CommandResult&, const CommandResult&) = default;
  };
  struct AdminCommandResult {
    std::vector<NetworkText> data;  // the text parts, in the order received
    friend bool operator==(const AdminCommandResult&, const AdminCommandResult&) = default;
  };
  struct Goal {
    std::vector<NetworkText> data;  // the text parts, in the order received
    std::uint32_t team = 0;
    std::uint32_t slot = 0;
    friend bool operator==(const Goal&, const Goal&) = default;
  };
  struct Release {
    std::vector<NetworkText> data;  // the text parts, in the order received
    std::uint32_t team = 0;
    std::uint32_t slot = 0;
    friend bool operator==(const Release&, const Release&) = default;
  };
  struct Collect {
    std::vector<NetworkText> data;  // the text parts, in the order received
    std::uint32_t team = 0;
    std::uint32_t slot = 0;
    friend bool operator==(const Collect&, const Collect&) = default;
  };
  struct Countdown {
    std::vector<NetworkText> data;  // the text parts, in the order received
    std::uint64_t countdown = 0;
    friend bool operator==(const Countdown&, const Countdown&) = default;
  };
  // A print whose "type" is missing or unknown, or whose fields do not fit the kind it names:
  // only its text parts are kept.
  struct Unknown {
    std::vector<NetworkText> data;  // the text parts, in the order received
    friend bool operator==(const Unknown&, const Unknown&) = default;
  };

  // Alternatives in the protocol's order: the index of the first fifteen is the "type" index.
  using Kind =
      std::variant<ItemSend, ItemCheat, Hint, Join, Part, Chat, ServerChat, Tutorial, TagsChanged,
                   CommandResult, AdminCommandResult, Goal, Release, Collect, Countdown, Unknown>;

  Kind kind;

  // The message's text parts, whatever its kind.
  const std::vector<NetworkText>& data() const {
    return std::visit(
        [](const auto& print) -> const std::vector<NetworkText>& { return print.data; }, kind);
  }

  friend bool operator==(const NetworkPrint&, const NetworkPrint&) = default;
};

// Reads the body of a PrintJSON packet. A "type" that is missing or unknown, or fields that do not
// fit the kind it names, give Unknown with the text parts; only an unreadable "data" list (or an
// array-form body that fits no kind) fails, with
// "data did not match any variant of untagged enum NetworkPrint". Errors carry no position.
ReadResult<NetworkPrint> read_network_print(const BufferedValue& body);

}  // namespace tide_link
