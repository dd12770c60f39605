/*
 * Pins the exact wording of client errors and of connection refusals, and which errors end a
 * connection. Two tables of cases drive two parameterized tests: one renders a ready-made
 * ClientError and asks ends_connection about it, the other parses a refusal code and checks the
 * kind and text that result. The tables meet in the Refused rows, whose reasons come from
 * parse_refusal_reason, so rewording a reason can mean changing both. No connection is opened; the
 * errors are built by hand.
 */
#include "tide_link/client/client_error.h"

#include <gtest/gtest.h>

namespace tide_link {
namespace {

// A row passes just the innermost error, such as NoPlayers{}, which converts to the variant and is
// then moved through ProtocolError and ClientError::Protocol. This keeps two layers of braces out
// of the table.
ClientError protocol(ProtocolError::Variant error) {
  return ClientError{ClientError::Protocol{ProtocolError{std::move(error)}}};
}

// The same wrapping for misuse by the caller. Unlike the protocol rows, the rows built with this
// one are expected to end the connection.
ClientError usage(UsageError::Variant error) {
  return ClientError{ClientError::Usage{UsageError{std::move(error)}}};
}

struct TextCase {
  // Becomes the last part of the test's name through the lambda that closes the table, so it must
  // be unique in the table and hold only characters gtest accepts there: letters, digits and
  // underscores, no spaces or dashes.
  const char* name;
  ClientError error;
  // A std::string rather than a literal, because the protocol rows build their text by appending
  // to kProtocol.
  std::string text;
  // False for the protocol rows and for InvalidPacket, true for the other rows. A new row has to
  // settle this as well as its wording, since the text alone does not show it.
  bool ends_connection;
};

// Holds no state; it only carries the row. Each row runs as its own test, so one wrong text does
// not hide the rows after it.
class ClientErrorText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ClientErrorText, ShowsItsFixedText) {
  // The whole string is compared, so separators and trailing blanks count: the RefusedEmpty text
  // must still end in a colon and a space.
  EXPECT_EQ(to_string(GetParam().error), GetParam().text);
  EXPECT_EQ(ends_connection(GetParam().error), GetParam().ends_connection);
}

// Protocol rows add only their own ending, so MissingSlotInfo{3} contributes "slot 3 is missing
// from Connected.slot_info". Usage, socket and refusal errors are expected without this prefix.
const std::string kProtocol = "Archipelago server violated the expected protocol: ";

// Several rows pin edge cases. Refusal reasons are joined by a comma and a space in list order,
// and an empty code still takes its place, so an empty code before InvalidGame gives ": , this
// player". Tags are shown quoted, with quotes and backslashes inside them escaped, and an empty
// tag list shows as a bare pair of braces. Deserialize puts the received text on a new line after
// the reason. The plain Io error shows its message alone, while the WebSocket one puts "IO error:
// " before it.
INSTANTIATE_TEST_SUITE_P(
    AllVariants, ClientErrorText,
    ::testing::Values(
        TextCase{"WebSocketClosed",
                 ClientError{ClientError::WebSocket{{WebSocketError::Kind::ConnectionClosed, {}}}},
                 "Connection closed normally", true},
        TextCase{"WebSocketAlreadyClosed",
                 ClientError{ClientError::WebSocket{{WebSocketError::Kind::AlreadyClosed, {}}}},
                 "Trying to work with closed connection", true},
        TextCase{"WebSocketIo",
                 ClientError{ClientError::WebSocket{
                     {WebSocketError::Kind::Io, "Broken pipe (os error 32)"}}},
                 "IO error: Broken pipe (os error 32)", true},
        TextCase{"WebSocketTls",
                 ClientError{ClientError::WebSocket{{WebSocketError::Kind::Tls, "bad record"}}},
                 "TLS error: bad record", true},
        TextCase{"WebSocketCapacity",
                 ClientError{
                     ClientError::WebSocket{{WebSocketError::Kind::Capacity, "message too long"}}},
                 "Space limit exceeded: message too long", true},
        TextCase{
            "WebSocketProtocol",
            ClientError{ClientError::WebSocket{{WebSocketError::Kind::Protocol, "bad opcode"}}},
            "WebSocket protocol error: bad opcode", true},
        TextCase{"WebSocketWriteBufferFull",
                 ClientError{ClientError::WebSocket{{WebSocketError::Kind::WriteBufferFull, {}}}},
                 "Write buffer is full", true},
        TextCase{"WebSocketUtf8",
                 ClientError{ClientError::WebSocket{{WebSocketError::Kind::Utf8, "bad byte"}}},
                 "UTF-8 encoding error: bad byte", true},
        TextCase{"WebSocketAttack",
                 ClientError{ClientError::WebSocket{{WebSocketError::Kind::AttackAttempt, {}}}},
                 "Attack attempt detected", true},
        TextCase{"WebSocketUrl",
                 ClientError{ClientError::WebSocket{{WebSocketError::Kind::Url, "no host"}}},
                 "URL error: no host", true},
        TextCase{"WebSocketHttp",
                 ClientError{ClientError::WebSocket{{WebSocketError::Kind::Http, "404 Not Found"}}},
                 "HTTP error: 404 Not Found", true},
        TextCase{"WebSocketHttpFormat",
                 ClientError{ClientError::WebSocket{{WebSocketError::Kind::HttpFormat, "bad"}}},
                 "HTTP format error: bad", true},
        TextCase{
            "Io",
            ClientError{ClientError::Io{{IoError::Kind::Os, "Connection refused (os error 111)"}}},
            "Connection refused (os error 111)", true},
        TextCase{"RefusedInOrder",
                 ClientError{ClientError::Refused{{parse_refusal_reason("InvalidPassword"),
                                                   parse_refusal_reason("InvalidSlot")}}},
                 "Archipelago refused connection: invalid or missing password, the name provided "
                 "doesn't match any names on the server",
                 true},
        TextCase{"RefusedEmpty", ClientError{ClientError::Refused{}},
                 "Archipelago refused connection: ", true},
        TextCase{"RefusedEmptyCodeKeepsSeparator",
                 ClientError{ClientError::Refused{
                     {parse_refusal_reason(""), parse_refusal_reason("InvalidGame")}}},
                 "Archipelago refused connection: , this player isn't playing the expected game",
                 true},
        TextCase{"UsageNoGameOrTag",
                 usage(UsageError::NoGameOrTag{{intern("DeathLink"), intern("Say \"hi\"\\")}}),
                 "game was None but tags {\"DeathLink\", \"Say \\\"hi\\\"\\\\\"} didn't contain "
                 "\"HintGame\", \"Tracker\", or \"TextOnly\"",
                 true},
        TextCase{"UsageNoGameOrTagEmpty", usage(UsageError::NoGameOrTag{{}}),
                 "game was None but tags {} didn't contain \"HintGame\", \"Tracker\", or "
                 "\"TextOnly\"",
                 true},
        TextCase{"UsageUnknownLocation", usage(UsageError::UnknownLocation{intern("Zolvin 2"), -7}),
                 "Zolvin 2 doesn't have a location with ID -7", true},
        TextCase{"Serialize", ClientError{ClientError::Serialize{"key must be a string"}},
                 "failed to serialize client message: key must be a string", true},
        TextCase{"InvalidPacket", ClientError{ClientError::InvalidPacket{"bad cmd"}},
                 "client sent invalid packet: bad cmd", false},
        TextCase{"Deserialize",
                 protocol(ProtocolError::Deserialize{"expected `[` at line 1 column 1", "{}"}),
                 kProtocol + "failed to deserialize server message: expected `[` at line 1 "
                             "column 1\n{}",
                 false},
        TextCase{"BinaryMessage", protocol(ProtocolError::BinaryMessage{{1, 2}}),
                 kProtocol + "unexpected binary message", false},
        TextCase{"UnexpectedResponse",
                 protocol(ProtocolError::UnexpectedResponse{"Print", "RoomInfo"}),
                 kProtocol + "unexpected response Print, expected RoomInfo", false},
        TextCase{"NoPlayers", protocol(ProtocolError::NoPlayers{}),
                 kProtocol + "Connected message includes no players", false},
        TextCase{"MissingPlayer", protocol(ProtocolError::MissingPlayer{7, 1}),
                 kProtocol + "missing player on slot 7, team 1", false},
        TextCase{"MissingSlotInfo", protocol(ProtocolError::MissingSlotInfo{3}),
                 kProtocol + "slot 3 is missing from Connected.slot_info", false},
        TextCase{"MissingDataPackage",
                 protocol(ProtocolError::MissingDataPackage{intern("Zolvin 2")}),
                 kProtocol + "no data package provided for Zolvin 2", false},
        TextCase{"MissingItem", protocol(ProtocolError::MissingItem{-5, intern("Zolvin 2")}),
                 kProtocol + "item -5 is missing Zolvin 2's data package", false},
        TextCase{"MissingLocation",
                 protocol(ProtocolError::MissingLocation{1200, intern("Zolvin 2")}),
                 kProtocol + "location 1200 is missing Zolvin 2's data package", false},
        TextCase{"UnrequestedResponse", protocol(ProtocolError::UnrequestedResponse{"Retrieved"}),
                 kProtocol + "server sent Retrieved response that we didn't request", false},
        TextCase{"Ended", ClientError{ClientError::Ended{}}, "the client ended the connection",
                 true},
        TextCase{"Elsewhere", ClientError{ClientError::Elsewhere{}},
                 "a full error is available elsewhere", true}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct RefusalCase {
  // The code as a server would send it, passed to the parser unchanged.
  const char* code;
  ConnectionRefusedReason::Kind kind;
  // For the kind Other this equals the code, since an unrecognized code is shown as it came.
  const char* text;
};

class RefusalReason : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalReason, ParsesExactlyAndShowsItsText) {
  const ConnectionRefusedReason reason = parse_refusal_reason(GetParam().code);
  // Checked apart from the text because a code could be shown correctly and still be filed under
  // the wrong kind, which code that branches on the kind would notice.
  EXPECT_EQ(reason.kind, GetParam().kind);
  EXPECT_EQ(to_string(reason), GetParam().text);
}

// The later rows show that matching is exact: "invalidpassword" differs only in case and
// "InvalidSlot " only by a trailing space, yet both become Other and keep their spelling. The
// empty code is accepted too and gives empty text. The IncompatibleVersion row has a version
// number written into its text, so it must follow when the message's number changes. No name
// generator is given, so gtest numbers these tests by position, and inserting a row renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(
    Codes, RefusalReason,
    ::testing::Values(
        RefusalCase{"InvalidSlot", ConnectionRefusedReason::Kind::InvalidSlot,
                    "the name provided doesn't match any names on the server"},
        RefusalCase{"InvalidGame", ConnectionRefusedReason::Kind::InvalidGame,
                    "this player isn't playing the expected game"},
        RefusalCase{"IncompatibleVersion", ConnectionRefusedReason::Kind::IncompatibleVersion,
                    "tide-link 3.0.1 isn't compatible with this Archipelago server"},
        RefusalCase{"InvalidPassword", ConnectionRefusedReason::Kind::InvalidPassword,
                    "invalid or missing password"},
        RefusalCase{"InvalidItemsHandling", ConnectionRefusedReason::Kind::InvalidItemsHandling,
                    "invalid ItemsHandling flag"},
        RefusalCase{"invalidpassword", ConnectionRefusedReason::Kind::Other, "invalidpassword"},
        RefusalCase{"InvalidSlot ", ConnectionRefusedReason::Kind::Other, "InvalidSlot "},
        RefusalCase{"SlotAlreadyTaken", ConnectionRefusedReason::Kind::Other, "SlotAlreadyTaken"},
        RefusalCase{"", ConnectionRefusedReason::Kind::Other, ""}));

}  // namespace
}  // namespace tide_link
