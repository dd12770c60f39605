// Resolving print messages against the session's tables, and rendering them as text.
#include <gtest/gtest.h>

#include <functional>

#include "session_fixture.h"
#include "tide_link/client/resolved_print.h"

namespace tide_link {
namespace {

// Start of the texts expected from failing cases; the rest names the id or slot that could not be
// resolved.
constexpr const char* kProtocol = "Archipelago server violated the expected protocol: ";

NetworkText text(std::string value) { return NetworkText{NetworkText::Text{std::move(value)}}; }
NetworkText player_part(std::uint32_t slot) { return NetworkText{NetworkText::PlayerId{slot}}; }
// The player decides which game's package the item id is looked up in, so the same id can resolve
// for one slot and not for another.
NetworkText item_part(std::int64_t id, std::uint32_t player, std::uint8_t flags = 0) {
  return NetworkText{NetworkText::ItemId{id, player, flags}};
}
NetworkText location_part(std::int64_t id, std::uint32_t player) {
  return NetworkText{NetworkText::LocationId{id, player}};
}

// One print message with its expected outcome. The same string field serves success and failure,
// so a case that ends the wrong way is caught by the text comparison.
struct PrintCase {
  const char* name;
  NetworkPrint print;
  // The resolved print's rendered text, or the error text when it fails.
  std::string rendered_or_error;
  // Does nothing by default, so that failing cases and those needing no more than the text can
  // leave it out.
  std::function<void(const ResolvedPrint&)> check = [](const ResolvedPrint&) {};
};

class PrintResolution : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintResolution, ResolvesOrFailsWithTheFirstFault) {
  // Resolving reads just the session's tables, so the fixture without a connection is enough.
  test::SessionFixture fixture;
  const ConnectedSession session = fixture.build();
  auto resolved = resolve_print_json(GetParam().print, session);
  if (!resolved) {
    EXPECT_EQ(to_string(resolved.error()), GetParam().rendered_or_error);
    // There is no resolved print to hand to check after a failure.
    return;
  }
  EXPECT_EQ(render_rich_text(resolved->data()), GetParam().rendered_or_error);
  GetParam().check(*resolved);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PrintResolution,
    ::testing::Values(
        PrintCase{"ItemSendWithUnknownItemUsesPlaceholder",
                  NetworkPrint{NetworkPrint::ItemSend{
                      {player_part(2), text(" sent an item to "), player_part(1)},
                      1,
                      NetworkItem{99, 7, 2, 1}}},
                  "Player2 alias sent an item to Player1 alias",
                  [](const ResolvedPrint& print) {
                    // The attached item is resolved leniently: 99 is not in the receiver's package
                    // and 7 belongs to Player2's game, which has no package, so both become
                    // placeholders. The next case puts the same 99 inside the text, where it is an
                    // error.
                    const auto& send = std::get<ResolvedPrint::ItemSend>(print.kind);
                    EXPECT_EQ(send.item.item.name, intern("<item #99>"));
                    EXPECT_EQ(send.item.item.id, 99);
                    EXPECT_EQ(send.item.location.name, intern("<location #7>"));
                    // The sender comes from the item's own player field, 2, and the receiver from
                    // the print's separate slot, 1.
                    EXPECT_EQ(send.item.sender->slot, 2u);
                    EXPECT_EQ(send.item.receiver->slot, 1u);
                  }},
        PrintCase{"UnknownItemInsideTextFails",
                  NetworkPrint{NetworkPrint::ItemSend{
                      {item_part(99, 1)}, 1, NetworkItem{77, 5, 1, 0}}},
                  std::string(kProtocol) + "item 99 is missing Zolvin 2's data package"},
        PrintCase{"ItemAndLocationPartsNameTheirRecords",
                  NetworkPrint{NetworkPrint::Tutorial{
                      {item_part(77, 1, 5), text(" at "), location_part(6, 1),
                       NetworkText{NetworkText::Color{" (red)", TextColor::Red}}}}},
                  "Sword at Tower (red)",
                  [](const ResolvedPrint& print) {
                    // Flags 5 is 1 + 4, so two of the three properties are set: progression and
                    // trap, but not useful.
                    const auto& item = std::get<RichTextPart::ItemId>(print.data()[0].kind);
                    EXPECT_TRUE(item.progression);
                    EXPECT_FALSE(item.useful);
                    EXPECT_TRUE(item.trap);
                    EXPECT_EQ(item.player->slot, 1u);
                  }},
        PrintCase{"UnknownLocationInsideTextFails",
                  NetworkPrint{NetworkPrint::CommandResult{{location_part(42, 1)}}},
                  std::string(kProtocol) + "location 42 is missing Zolvin 2's data package"},
        PrintCase{"PlayerOfAnotherTeamIsLookedUpInTheOwnTeam",
                  NetworkPrint{NetworkPrint::ServerChat{{player_part(3)}, "hi"}},
                  std::string(kProtocol) + "missing player on slot 3, team 0"},
        PrintCase{"ItemCheatLooksBothPlayersUpInItsTeam",
                  NetworkPrint{NetworkPrint::ItemCheat{
                      {text("cheat")}, 3, NetworkItem{78, -1, 3, 0}, 1}},
                  "cheat",
                  [](const ResolvedPrint& print) {
                    // The last number of the packet is the team. Slot 3 is found because team 1 is
                    // searched, although the session's own team is 0; the next case sends team 0
                    // with the same slot and fails.
                    const auto& cheat = std::get<ResolvedPrint::ItemCheat>(print.kind);
                    EXPECT_EQ(cheat.item.sender->team, 1u);
                    EXPECT_EQ(cheat.item.receiver->name, intern("Cheater"));
                    EXPECT_EQ(cheat.item.item.name, intern("Shield"));
                    // Location -1 has a fixed name and needs no package entry, as does -2 in the
                    // hint case below.
                    EXPECT_EQ(cheat.item.location.name, intern("Cheat Console"));
                  }},
        PrintCase{"ItemCheatInOwnTeamMissesTheOtherTeamsPlayer",
                  NetworkPrint{NetworkPrint::ItemCheat{{}, 3, NetworkItem{78, -1, 3, 0}, 0}},
                  std::string(kProtocol) + "missing player on slot 3, team 0"},
        PrintCase{"HintKeepsFound",
                  NetworkPrint{NetworkPrint::Hint{{}, 1, NetworkItem{77, -2, 0, 0}, true}}, "",
                  [](const ResolvedPrint& print) {
                    // The message has no text parts, so it renders as an empty string; found and
                    // the item are still carried over.
                    const auto& hint = std::get<ResolvedPrint::Hint>(print.kind);
                    EXPECT_TRUE(hint.found);
                    EXPECT_EQ(hint.item.location.name, intern("Server"));
                    // Slot 0 is not among the players the fixture lists. It is the server's own
                    // record, added when the tables are built.
                    EXPECT_EQ(hint.item.sender->alias, "Archipelago");
                  }},
        PrintCase{"ChatNamesItsPlayer",
                  NetworkPrint{NetworkPrint::Chat{{text("Player2: hello")}, 0, 2, "hello"}},
                  "Player2: hello",
                  [](const ResolvedPrint& print) {
                    // The chat message is kept apart from the rendered line, which also contains
                    // the speaker's name.
                    const auto& chat = std::get<ResolvedPrint::Chat>(print.kind);
                    EXPECT_EQ(chat.player->alias, "Player2 alias");
                    EXPECT_EQ(chat.message, "hello");
                  }},
        PrintCase{"JoinOfAnUnknownSlotFails",
                  NetworkPrint{NetworkPrint::Join{{text("x")}, 0, 9, {"AP"}}},
                  std::string(kProtocol) + "missing player on slot 9, team 0"},
        PrintCase{"UnknownKindKeepsItsParts",
                  NetworkPrint{NetworkPrint::Unknown{
                      {text("odd "), NetworkText{NetworkText::EntranceName{"door"}},
                       NetworkText{NetworkText::PlayerName{" Bob"}}}}},
                  "odd door Bob",
                  [](const ResolvedPrint& print) {
                    // An unrecognised kind is not an error. Entrance and player names arrive as
                    // ready text and are rendered as they are, so Bob need not be a player of the
                    // room.
                    EXPECT_TRUE(std::holds_alternative<ResolvedPrint::Unknown>(print.kind));
                    EXPECT_EQ(print.data().size(), 3u);
                  }},
        PrintCase{"CountdownKeepsItsNumber",
                  NetworkPrint{NetworkPrint::Countdown{{text("3")}, 3}}, "3",
                  [](const ResolvedPrint& print) {
                    // The number is available in its own field, so users of the print need not
                    // parse the text.
                    EXPECT_EQ(std::get<ResolvedPrint::Countdown>(print.kind).countdown, 3u);
                  }}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A plain print has no kind to carry over, so it is stored as Unknown, and its text must survive
// the conversion to parts unchanged.
TEST(PlainPrint, RendersBackToItsText) {
  const ResolvedPrint print = plain_print("Now that you are connected, you can use !help");
  EXPECT_TRUE(std::holds_alternative<ResolvedPrint::Unknown>(print.kind));
  EXPECT_EQ(render_rich_text(print.data()), "Now that you are connected, you can use !help");
}

}  // namespace
}  // namespace tide_link
