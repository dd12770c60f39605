/*
 * Replaces the numeric ids in a server print with the players, items and locations they stand for.
 * The text is resolved part by part, then the extra data of the print's kind is looked up: an item
 * with its two players, a single player, or nothing. All lookups read the session without changing
 * it, and the first one that fails ends the work with its error, so a caller never gets a partly
 * resolved print. Plain text without ids skips the lookups and is wrapped directly.
 */
#include "tide_link/client/resolved_print.h"

#include <type_traits>

#include "tide_link/client/player_game.h"
#include "tide_link/data/game_lookup.h"

namespace tide_link {
namespace {

// Resolves one piece of text. Ids are looked up among the players of the session's own team,
// because a part carries no team; names, colors and plain text are copied without a lookup and
// can't fail.
Result<RichTextPart, ClientError> resolve_part(const NetworkText& part,
                                               const ConnectedSession& session) {
  using Out = Result<RichTextPart, ClientError>;
  return std::visit(
      [&session](const auto& value) -> Out {
        using P = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<P, NetworkText::PlayerId>) {
          auto player = player_by_key(session, session.team, value.text);
          if (!player) return Err(std::move(player).error());
          return RichTextPart{RichTextPart::PlayerId{std::move(*player)}};
        } else if constexpr (std::is_same_v<P, NetworkText::ItemId>) {
          auto player = player_by_key(session, session.team, value.player);
          if (!player) return Err(std::move(player).error());
          // An item id has meaning only within a game, so the game of the player named in the part
          // decides which table is searched.
          auto game = player_game(session, **player);
          if (!game) return Err(std::move(game).error());
          auto item = item_name(**game, value.text);
          if (!item) return Err(std::move(item).error());
          // The lowest three bits of the flags become three separate booleans: flags of 5 give
          // true, false, true. Higher bits are ignored.
          return RichTextPart{RichTextPart::ItemId{std::move(*item), std::move(*player),
                                                   (value.flags & 1u) != 0, (value.flags & 2u) != 0,
                                                   (value.flags & 4u) != 0}};
        } else if constexpr (std::is_same_v<P, NetworkText::LocationId>) {
          auto player = player_by_key(session, session.team, value.player);
          if (!player) return Err(std::move(player).error());
          auto game = player_game(session, **player);
          if (!game) return Err(std::move(game).error());
          // As with items, the id is searched in the game of the part's player, here the one whose
          // world contains the location.
          auto location = require_location(**game, value.text);
          if (!location) return Err(std::move(location).error());
          return RichTextPart{RichTextPart::LocationId{std::move(*location), std::move(*player)}};
        } else if constexpr (std::is_same_v<P, NetworkText::PlayerName>) {
          return RichTextPart{RichTextPart::PlayerName{value.text}};
        } else if constexpr (std::is_same_v<P, NetworkText::EntranceName>) {
          return RichTextPart{RichTextPart::EntranceName{value.text}};
        } else if constexpr (std::is_same_v<P, NetworkText::Color>) {
          return RichTextPart{RichTextPart::Color{value.text, value.color}};
        } else {
          // Takes every remaining kind, so a kind added to NetworkText lands here as plain text,
          // provided it has a text member.
          return RichTextPart{RichTextPart::Text{value.text}};
        }
      },
      part.kind);
}

// Keeps the order of the parts. One part that can't be resolved fails the whole text.
Result<RichText, ClientError> resolve_parts(const std::vector<NetworkText>& parts,
                                            const ConnectedSession& session) {
  RichText text;
  text.reserve(parts.size());
  for (const NetworkText& part : parts) {
    auto resolved = resolve_part(part, session);
    if (!resolved) return Err(std::move(resolved).error());
    text.push_back(std::move(*resolved));
  }
  return text;
}

// The item of an ItemSend, ItemCheat or Hint: found in the world of `item.player` (looked up in
// `team`), received by the player `receiving`.
Result<ResolvedItem, ClientError> resolve_print_item(const ConnectedSession& session,
                                                     std::uint32_t team, const NetworkItem& item,
                                                     std::uint32_t receiving) {
  // Two games are involved. If player 1 finds an item for player 2, the location id is looked up
  // in the game of player 1 and the item id in the game of player 2. Both players must exist in
  // the given team.
  auto sender = player_by_key(session, team, item.player);
  if (!sender) return Err(std::move(sender).error());
  auto receiver = player_by_key(session, team, receiving);
  if (!receiver) return Err(std::move(receiver).error());
  auto location_game = player_game(session, **sender);
  if (!location_game) return Err(std::move(location_game).error());
  auto item_game = player_game(session, **receiver);
  if (!item_game) return Err(std::move(item_game).error());
  // The games were fetched through the player pointers above, so these may be moved away only now.
  return resolve_network_item(item, std::move(*sender), std::move(*receiver), **location_game,
                              **item_game);
}

}  // namespace

// Resolves a whole print. The checks run in a fixed order that decides which error is reported
// when several lookups would fail: the item's sender first, then the text, then the remaining
// players and games.
Result<ResolvedPrint, ClientError> resolve_print_json(const NetworkPrint& print,
                                                      const ConnectedSession& session) {
  using Out = Result<ResolvedPrint, ClientError>;
  return std::visit(
      [&session](const auto& value) -> Out {
        using P = std::decay_t<decltype(value)>;
        // True for the kinds that have an item member, so the block is compiled for those alone.
        // The player found here serves only as a check; resolve_print_item looks it up again.
        if constexpr (requires { value.item; }) {
          // The sender is looked up before the text, so its absence is the error reported.
          std::uint32_t team = session.team;
          // A print that names its own team overrides the session's, as an ItemCheat does.
          if constexpr (requires { value.team; }) team = value.team;
          auto sender = player_by_key(session, team, value.item.player);
          if (!sender) return Err(std::move(sender).error());
        }
        // Resolved before the branches because each of them moves the text into its result. An
        // unknown id in the text therefore hides a missing receiver or a missing player further
        // down.
        auto data = resolve_parts(value.data, session);
        if (!data) return Err(std::move(data).error());
        RichText text = std::move(*data);
        if constexpr (std::is_same_v<P, NetworkPrint::ItemSend> ||
                      std::is_same_v<P, NetworkPrint::Hint>) {
          // These two kinds are resolved within the session's own team, unlike ItemCheat below,
          // which passes the team from the print.
          auto item = resolve_print_item(session, session.team, value.item, value.receiving);
          if (!item) return Err(std::move(item).error());
          if constexpr (std::is_same_v<P, NetworkPrint::Hint>) {
            return ResolvedPrint{
                ResolvedPrint::Hint{std::move(text), std::move(*item), value.found}};
          } else {
            return ResolvedPrint{ResolvedPrint::ItemSend{std::move(text), std::move(*item)}};
          }
        } else if constexpr (std::is_same_v<P, NetworkPrint::ItemCheat>) {
          auto item = resolve_print_item(session, value.team, value.item, value.receiving);
          if (!item) return Err(std::move(item).error());
          return ResolvedPrint{ResolvedPrint::ItemCheat{std::move(text), std::move(*item)}};
        } else if constexpr (std::is_same_v<P, NetworkPrint::ServerChat>) {
          return ResolvedPrint{ResolvedPrint::ServerChat{std::move(text), value.message}};
        } else if constexpr (std::is_same_v<P, NetworkPrint::Countdown>) {
          return ResolvedPrint{ResolvedPrint::Countdown{std::move(text), value.countdown}};
        } else if constexpr (std::is_same_v<P, NetworkPrint::Tutorial>) {
          return ResolvedPrint{ResolvedPrint::Tutorial{std::move(text)}};
        } else if constexpr (std::is_same_v<P, NetworkPrint::CommandResult>) {
          return ResolvedPrint{ResolvedPrint::CommandResult{std::move(text)}};
        } else if constexpr (std::is_same_v<P, NetworkPrint::AdminCommandResult>) {
          return ResolvedPrint{ResolvedPrint::AdminCommandResult{std::move(text)}};
        } else if constexpr (std::is_same_v<P, NetworkPrint::Unknown>) {
          // Only the text survives for a kind that wasn't recognized, so it can still be
          // displayed.
          return ResolvedPrint{ResolvedPrint::Unknown{std::move(text)}};
        } else {
          // Join, Part, Chat, TagsChanged, Goal, Release, Collect: the player at the print's
          // team and slot.
          auto player = player_by_key(session, value.team, value.slot);
          if (!player) return Err(std::move(player).error());
          if constexpr (std::is_same_v<P, NetworkPrint::Join>) {
            return ResolvedPrint{
                ResolvedPrint::Join{std::move(text), std::move(*player), value.tags}};
          } else if constexpr (std::is_same_v<P, NetworkPrint::TagsChanged>) {
            return ResolvedPrint{
                ResolvedPrint::TagsChanged{std::move(text), std::move(*player), value.tags}};
          } else if constexpr (std::is_same_v<P, NetworkPrint::Chat>) {
            return ResolvedPrint{
                ResolvedPrint::Chat{std::move(text), std::move(*player), value.message}};
          } else if constexpr (std::is_same_v<P, NetworkPrint::Part>) {
            return ResolvedPrint{ResolvedPrint::Part{std::move(text), std::move(*player)}};
          } else if constexpr (std::is_same_v<P, NetworkPrint::Goal>) {
            return ResolvedPrint{ResolvedPrint::Goal{std::move(text), std::move(*player)}};
          } else if constexpr (std::is_same_v<P, NetworkPrint::Release>) {
            return ResolvedPrint{ResolvedPrint::Release{std::move(text), std::move(*player)}};
          } else {
            // Stops the build if a new print kind with a team and slot reaches this point without
            // a branch, instead of passing it off as a Collect.
            static_assert(std::is_same_v<P, NetworkPrint::Collect>);
            return ResolvedPrint{ResolvedPrint::Collect{std::move(text), std::move(*player)}};
          }
        }
      },
      print.kind);
}

ResolvedPrint plain_print(std::string text) {
  // Uses the Unknown kind with a single text part, so plain prints reach the user by the same
  // route as structured ones.
  return ResolvedPrint{
      ResolvedPrint::Unknown{RichText{RichTextPart{RichTextPart::Text{std::move(text)}}}}};
}

}  // namespace tide_link
