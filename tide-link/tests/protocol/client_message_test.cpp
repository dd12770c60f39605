/*
 * Pins the exact text of outgoing commands and data storage operations by comparing whole strings,
 * so member order, spacing and number format all count. The two `written` overloads hand an empty
 * string to write_client_message or write_data_storage_operation and return what was appended.
 * connect_as_sent supplies a filled Connect that a test may vary before putting it in its table.
 * The tables are walked in a loop with a trace label per row, and the tests share no state, so
 * they can run in any order.
 */
#include "tide_link/protocol/client_message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tide_link {
namespace {

using Op = DataStorageOperation;

// The command is taken by value and moved into the message. The argument type picks the overload:
// a ClientMessage alternative converts to Command, while an Op goes to the operation writer below.
std::string written(ClientMessage::Command command) {
  std::string out;
  write_client_message(ClientMessage{std::move(command)}, out);
  return out;
}

std::string written(const DataStorageOperation& operation) {
  std::string out;
  write_data_storage_operation(out, operation);
  return out;
}

// Leaves `tags` at its default, which the cases expect as `[]`. An empty `password` is expected as
// `null`, so the member stays in the packet instead of being dropped.
ClientMessage::Connect connect_as_sent(std::optional<std::string> password) {
  ClientMessage::Connect connect;
  connect.password = std::move(password);
  connect.game = intern("Zolvin 2");
  connect.name = intern("Ann");
  connect.uuid = "";
  connect.version = NetworkVersion{0, 6, 6, "Version"};
  connect.items_handling = 7;
  connect.slot_data = true;
  return connect;
}

// `command` is the variant type, so one table can mix packet kinds. `name` serves just as the
// label in a failure trace.
struct PacketCase {
  std::string name;
  ClientMessage::Command command;
  std::string expected;
};

TEST(ClientMessage, WritesEachCommandInItsExactCompactForm) {
  // The quote inside the password must come out escaped: s"cret is expected as s\"cret in the JSON
  // text.
  auto with_password = connect_as_sent("s\"cret");
  with_password.tags = {intern("DeathLink")};
  auto no_game = connect_as_sent(std::nullopt);
  // An absent game is written as `null` and the member stays, unlike the absent `games` of
  // GetDataPackage, which leaves its member out.
  no_game.game.reset();

  ClientMessage::Set set;
  set.key = "k";
  // This stores a JSON null, which is still written as `"default":null`.
  set.default_value = nullptr;
  set.want_reply = false;
  set.operations = {Op{Op::Replace{5}}};
  ClientMessage::Set set_with_two;
  set_with_two.key = "counter";
  // The members are inserted as b, a and expected as a, b, so the text does not depend on
  // insertion order.
  set_with_two.default_value = JsonObject{{"b", 1}, {"a", true}};
  set_with_two.want_reply = true;
  // Operations keep their vector order. Default carries no value, so its object ends after the
  // operation name.
  set_with_two.operations = {Op{Op::Add{1.5}}, Op{Op::Default{}}};

  // Absent and empty lists must stay distinct. ConnectUpdate writes absent tags as `null` and an
  // empty list as `[]`; GetDataPackage omits absent games but writes an empty list as `[]`. Enums
  // go out as numbers, for example AnnounceNew as 2 and Goal as 30. Lists keep the order given, so
  // the tags b, a are not sorted, in contrast to object members. The UpdateHint row uses the
  // largest unsigned 32-bit player and the smallest signed 64-bit location to catch a narrowing or
  // a sign change.
  const std::vector<PacketCase> cases = {
      {"Connect as this client sends it", connect_as_sent(std::nullopt),
       R"({"cmd":"Connect","password":null,"game":"Zolvin 2","name":"Ann","uuid":"",)"
       R"("version":{"major":0,"minor":6,"build":6,"class":"Version"},"items_handling":7,)"
       R"("tags":[],"slot_data":true})"},
      {"Connect with a password and a tag", with_password,
       R"({"cmd":"Connect","password":"s\"cret","game":"Zolvin 2","name":"Ann","uuid":"",)"
       R"("version":{"major":0,"minor":6,"build":6,"class":"Version"},"items_handling":7,)"
       R"("tags":["DeathLink"],"slot_data":true})"},
      {"Connect without a game", no_game,
       R"({"cmd":"Connect","password":null,"game":null,"name":"Ann","uuid":"",)"
       R"("version":{"major":0,"minor":6,"build":6,"class":"Version"},"items_handling":7,)"
       R"("tags":[],"slot_data":true})"},
      {"ConnectUpdate with both fields absent", ClientMessage::ConnectUpdate{},
       R"({"cmd":"ConnectUpdate","items_handling":null,"tags":null})"},
      {"ConnectUpdate with both fields",
       ClientMessage::ConnectUpdate{3, std::vector<InternedString>{intern("b"), intern("a")}},
       R"({"cmd":"ConnectUpdate","items_handling":3,"tags":["b","a"]})"},
      {"ConnectUpdate with no tags",
       ClientMessage::ConnectUpdate{std::nullopt, std::vector<InternedString>{}},
       R"({"cmd":"ConnectUpdate","items_handling":null,"tags":[]})"},
      {"Sync", ClientMessage::Sync{}, R"({"cmd":"Sync"})"},
      {"LocationChecks", ClientMessage::LocationChecks{{-1, 5}},
       R"({"cmd":"LocationChecks","locations":[-1,5]})"},
      {"LocationScouts", ClientMessage::LocationScouts{{7}, HintCreationMode::AnnounceNew},
       R"({"cmd":"LocationScouts","locations":[7],"create_as_hint":2})"},
      {"CreateHints", ClientMessage::CreateHints{{1, 2}, 3, HintStatus::Priority},
       R"({"cmd":"CreateHints","locations":[1,2],"player":3,"status":30})"},
      {"UpdateHint at the limits",
       ClientMessage::UpdateHint{4294967295u, std::numeric_limits<std::int64_t>::min(),
                                 HintStatus::Priority},
       R"({"cmd":"UpdateHint","player":4294967295,"location":-9223372036854775808,"status":30})"},
      {"StatusUpdate goal", ClientMessage::StatusUpdate{ClientStatus::Goal},
       R"({"cmd":"StatusUpdate","status":30})"},
      {"Say escapes its text", ClientMessage::Say{"a \"quote\"\\\n/é"},
       R"({"cmd":"Say","text":"a \"quote\"\\\n/é"})"},
      {"GetDataPackage with games absent", ClientMessage::GetDataPackage{},
       R"({"cmd":"GetDataPackage"})"},
      {"GetDataPackage with an empty list",
       ClientMessage::GetDataPackage{std::vector<std::string>{}},
       R"({"cmd":"GetDataPackage","games":[]})"},
      {"GetDataPackage with one game",
       ClientMessage::GetDataPackage{std::vector<std::string>{"Zolvin 2"}},
       R"({"cmd":"GetDataPackage","games":["Zolvin 2"]})"},
      {"Get with no keys", ClientMessage::Get{}, R"({"cmd":"Get","keys":[]})"},
      {"Set with one operation", set,
       R"({"cmd":"Set","key":"k","default":null,"want_reply":false,)"
       R"("operations":[{"operation":"replace","value":5}]})"},
      {"Set sorts its default object", set_with_two,
       R"({"cmd":"Set","key":"counter","default":{"a":true,"b":1},"want_reply":true,)"
       R"("operations":[{"operation":"add","value":1.5},{"operation":"default"}]})"},
      {"SetNotify keeps key order", ClientMessage::SetNotify{{"a", "b"}},
       R"({"cmd":"SetNotify","keys":["a","b"]})"},
  };
  for (const auto& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so the trace is what ties a failure to its
    // row.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written(c.command), c.expected);
  }
}

TEST(ClientMessage, CommandNamesFollowTheVariantOrder) {
  // The commands are default-built because the name depends on which alternative is held, not on
  // its contents.
  EXPECT_EQ(client_command_name(ClientMessage{ClientMessage::Connect{}}), "Connect");
  EXPECT_EQ(client_command_name(ClientMessage{Bounce{}}), "Bounce");
  EXPECT_EQ(client_command_name(ClientMessage{ClientMessage::SetNotify{}}), "SetNotify");
}

TEST(ClientMessage, AppendsToWhatTheBufferAlreadyHolds) {
  // The opening bracket is there before the call. A writer that cleared the buffer would lose it,
  // and one that added its own brackets would double it.
  std::string frame = "[";
  write_client_message(ClientMessage{ClientMessage::Sync{}}, frame);
  frame += "]";
  EXPECT_EQ(frame, R"([{"cmd":"Sync"}])");
}

TEST(DataStorageOperation, WritesOperationThenValue) {
  // JSON has no spelling for NaN or the infinities, so the rows using these values expect `null`.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Op operation;
    std::string expected;
  };
  // Several operations share one wire name and differ by the type of the value: Add and AddList
  // both write `add`, Pop and PopKey write `pop`, Update and UpdateList write `update`. An empty
  // AddList must therefore still write `[]`, and an empty Update `{}`. Doubles keep a mark of
  // being floating point, so 5.0 is written as `5.0` and not `5`. The Xor row holds the largest
  // signed 64-bit value, which would lose digits if it passed through a double.
  const std::vector<Case> cases = {
      {Op{Op::Replace{JsonArray{1, "x"}}}, R"({"operation":"replace","value":[1,"x"]})"},
      {Op{Op::Default{}}, R"({"operation":"default"})"},
      {Op{Op::Floor{}}, R"({"operation":"floor"})"},
      {Op{Op::Ceil{}}, R"({"operation":"ceil"})"},
      {Op{Op::Add{1.5}}, R"({"operation":"add","value":1.5})"},
      {Op{Op::Add{5.0}}, R"({"operation":"add","value":5.0})"},
      {Op{Op::Add{nan}}, R"({"operation":"add","value":null})"},
      {Op{Op::Mul{-inf}}, R"({"operation":"mul","value":null})"},
      {Op{Op::Pow{1e16}}, R"({"operation":"pow","value":1e+16})"},
      {Op{Op::Mod{0.5}}, R"({"operation":"mod","value":0.5})"},
      {Op{Op::AddList{}}, R"({"operation":"add","value":[]})"},
      {Op{Op::AddList{{1, nullptr}}}, R"({"operation":"add","value":[1,null]})"},
      {Op{Op::Max{-3}}, R"({"operation":"max","value":-3})"},
      {Op{Op::Min{3}}, R"({"operation":"min","value":3})"},
      {Op{Op::And{6}}, R"({"operation":"and","value":6})"},
      {Op{Op::Or{1}}, R"({"operation":"or","value":1})"},
      {Op{Op::Xor{std::numeric_limits<std::int64_t>::max()}},
       R"({"operation":"xor","value":9223372036854775807})"},
      {Op{Op::LeftShift{255}}, R"({"operation":"left_shift","value":255})"},
      {Op{Op::RightShift{1}}, R"({"operation":"right_shift","value":1})"},
      {Op{Op::Remove{"gone"}}, R"({"operation":"remove","value":"gone"})"},
      {Op{Op::Pop{-1}}, R"({"operation":"pop","value":-1})"},
      {Op{Op::PopKey{"k"}}, R"({"operation":"pop","value":"k"})"},
      {Op{Op::UpdateList{{"a"}}}, R"({"operation":"update","value":["a"]})"},
      {Op{Op::Update{}}, R"({"operation":"update","value":{}})"},
      {Op{Op::Update{{{"k", JsonValue(JsonObject{{"z", 1}, {"y", 2}})}}}},
       R"({"operation":"update","value":{"k":{"y":2,"z":1}}})"},
  };
  for (const auto& c : cases) {
    // The expected text doubles as the label, since these rows have no name.
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(written(c.operation), c.expected);
  }
}

}  // namespace
}  // namespace tide_link
