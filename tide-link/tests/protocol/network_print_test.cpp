/*
 * Checks how a print packet body becomes a NetworkPrint: JSON text is parsed into a buffered
 * value, which read_network_print turns into a kind plus its text parts. Successful cases go
 * through a shared table runner, which compares the kind and then the text. An object whose type
 * or fields do not fit still reads as Unknown as long as its data is readable. The array form has
 * no such fallback, and unreadable data fails the read in either case.
 */
#include "tide_link/protocol/network_print.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tide_link/json/json_reader.h"

namespace tide_link {
namespace {

using NP = NetworkPrint;

// Compared as a whole string, so a failed read must report this one message whatever the cause
// was.
constexpr const char* kPrintError = "data did not match any variant of untagged enum NetworkPrint";
constexpr const char* kData = R"([{"text":"hi"}])";
constexpr const char* kItem = R"({"item":1,"location":2,"player":3,"flags":4})";

// The decoded counterpart of kData: a change to one needs the same change to the other, because
// run compares against this value.
std::vector<NetworkText> hi() { return {NetworkText{NetworkText::Text{"hi"}}}; }

// Reads a print body given as JSON text (the packet without its "cmd").
ReadResult<NetworkPrint> read_body(const std::string& body) {
  // The expectation does not stop the function, so text that fails to parse is reported here and a
  // default value is then passed on instead of dereferencing the failed result.
  auto value = json_read_buffered_document(body);
  EXPECT_TRUE(value.ok()) << body;
  return read_network_print(value.ok() ? *value : BufferedValue());
}

// Puts data first and adds the comma only when members follow, so the argument must carry no
// leading or trailing comma.
std::string object_with(const std::string& members) {
  return std::string(R"({"data":)") + kData + (members.empty() ? "" : "," + members) + "}";
}

struct PrintCase {
  std::string body;
  NP::Kind expected;
};

// Bodies given to this runner must hold kData, since the text is checked against hi() for all of
// them. A failed read ends the run, leaving later cases untried; a wrong kind does not.
void run(const std::vector<PrintCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto print = read_body(c.body);
    ASSERT_TRUE(print.ok()) << print.error().message;
    EXPECT_EQ(print->kind, c.expected);
    EXPECT_EQ(print->data(), hi());
  }
}

// Holds the numbers of kItem in the same order: item 1, location 2, player 3, flags 4.
const NetworkItem kReadItem{1, 2, 3, 4};

TEST(NetworkPrint, ReadsEachKindByNameAndByIndex) {
  // Appended as the last member, which is why the strings that use it below end in a comma.
  const std::string item = std::string(R"("item":)") + kItem;
  // A kind can be given by name or by its zero-based index: 0 reads as ItemSend and 14 as
  // Countdown. The larger countdown, 18446744073709551615, is the greatest unsigned 64-bit value,
  // so the number must not pass through a signed or floating type.
  run({
      {object_with(R"("type":"ItemSend","receiving":3,)" + item), NP::ItemSend{hi(), 3, kReadItem}},
      {object_with(R"("type":0,"receiving":3,)" + item), NP::ItemSend{hi(), 3, kReadItem}},
      {object_with(R"("type":"ItemCheat","receiving":3,"team":1,)" + item),
       NP::ItemCheat{hi(), 3, kReadItem, 1}},
      {object_with(R"("type":"Hint","found":true,"receiving":0,)" + item),
       NP::Hint{hi(), 0, kReadItem, true}},
      {object_with(R"("type":"Join","team":0,"slot":2,"tags":["A","B"])"),
       NP::Join{hi(), 0, 2, {"A", "B"}}},
      {object_with(R"("type":"Part","team":0,"slot":2)"), NP::Part{hi(), 0, 2}},
      {object_with(R"("type":"Chat","team":0,"slot":2,"message":"yo")"),
       NP::Chat{hi(), 0, 2, "yo"}},
      {object_with(R"("type":"ServerChat","message":"m")"), NP::ServerChat{hi(), "m"}},
      {object_with(R"("type":"Tutorial")"), NP::Tutorial{hi()}},
      {object_with(R"("type":"TagsChanged","team":1,"slot":1,"tags":[])"),
       NP::TagsChanged{hi(), 1, 1, {}}},
      {object_with(R"("type":"CommandResult")"), NP::CommandResult{hi()}},
      {object_with(R"("type":"AdminCommandResult")"), NP::AdminCommandResult{hi()}},
      {object_with(R"("type":"Goal","team":0,"slot":1)"), NP::Goal{hi(), 0, 1}},
      {object_with(R"("type":"Release","team":0,"slot":1)"), NP::Release{hi(), 0, 1}},
      {object_with(R"("type":"Collect","team":0,"slot":1)"), NP::Collect{hi(), 0, 1}},
      {object_with(R"("type":"Countdown","countdown":10)"), NP::Countdown{hi(), 10}},
      {object_with(R"("type":14,"countdown":18446744073709551615)"),
       NP::Countdown{hi(), 18446744073709551615u}},
      // Members that are no field of the kind are ignored, whatever they hold.
      {object_with(R"("type":"Goal","slot":1,"team":0,"message":{"x":[]},"found":"no")"),
       NP::Goal{hi(), 0, 1}},
  });
}

TEST(NetworkPrint, UnknownOrUnfittingKindsKeepTheirText) {
  const std::string item = std::string(R"("item":)") + kItem;
  std::vector<PrintCase> cases;
  // Each entry brings its own trailing comma because data follows it; the empty one stands for a
  // body with no type at all. Names are matched with their case, and 15 lies one past the last
  // index, 14.
  for (const std::string type :
       {"", R"("type":"countdown",)", R"("type":"Unknown",)", R"("type":15,)", R"("type":-1,)",
        R"("type":2.0,)", R"("type":null,)", R"("type":true,)",
        R"("type":"Goal","type":"Goal",)"}) {
    cases.push_back({std::string("{") + type + R"("data":)" + kData + "}", NP::Unknown{hi()}});
  }
  // These name a real kind but one field spoils it: missing, null, of the wrong type, repeated or
  // out of range. Slot 4294967296, for example, is one more than 32 bits can hold. The text
  // survives as Unknown rather than the read failing.
  for (const std::string& members : std::vector<std::string>{
           R"("type":"ItemSend","receiving":3)",
           R"("type":"Chat","team":0,"slot":0,"message":null)",
           R"("type":"Hint","receiving":0,"found":1,)" + item,
           R"("type":"Countdown","countdown":1.5)", R"("type":"Join","team":-1,"slot":0,"tags":[])",
           R"("type":"Part","team":0,"slot":4294967296)",
           R"("type":"Part","team":0,"slot":1,"slot":1)",
           R"("type":"Join","team":0,"slot":0,"tags":[1])"}) {
    cases.push_back({object_with(members), NP::Unknown{hi()}});
  }
  run(cases);
}

TEST(NetworkPrint, EmptyDataIsValid) {
  // An empty list is different from missing data: it is accepted for a known kind and for a body
  // without a type.
  for (const std::string body : {R"({"type":"Tutorial","data":[]})", R"({"data":[]})"}) {
    SCOPED_TRACE(body);
    auto print = read_body(body);
    ASSERT_TRUE(print.ok()) << print.error().message;
    EXPECT_TRUE(print->data().empty());
  }
}

TEST(NetworkPrint, ReadsTheArrayFormOnlyAsAKnownKind) {
  // In the array form the kind comes first, then data, then the remaining fields by position: 0, 2
  // and "hi" become the team, slot and message of the Chat.
  run({
      {std::string(R"(["Chat",)") + kData + R"(,0,2,"hi"])", NP::Chat{hi(), 0, 2, "hi"}},
      {std::string(R"(["Tutorial",)") + kData + "]", NP::Tutorial{hi()}},
  });
  // A surplus element, a negative countdown, an unknown name and an empty array all fail here,
  // although an object with an unknown name would keep its text.
  for (const std::string& body :
       std::vector<std::string>{std::string(R"(["Tutorial",)") + kData + ",1]",
                                std::string(R"(["Countdown",)") + kData + ",-1]",
                                std::string(R"(["Nope",)") + kData + "]", std::string("[]")}) {
    SCOPED_TRACE(body);
    auto print = read_body(body);
    ASSERT_FALSE(print.ok());
    EXPECT_EQ(print.error().message, kPrintError);
  }
}

TEST(NetworkPrint, FailsWithoutReadableTextParts) {
  // Unknown needs data as well, so no reading is left when it is missing, null, an object or
  // repeated. One bad part, such as the 5 after a good text, spoils the whole list.
  for (const std::string body :
       {R"({"type":"Tutorial"})", R"({"type":"Tutorial","data":null})",
        R"({"type":"Tutorial","data":{}})", R"({"type":"Tutorial","data":[{"text":"a"},5]})",
        R"({"data":[],"data":[]})", R"({"type":"Countdown","countdown":1,"data":[null]})",
        R"("text")"}) {
    SCOPED_TRACE(body);
    auto print = read_body(body);
    ASSERT_FALSE(print.ok());
    EXPECT_EQ(print.error().message, kPrintError);
  }
}

}  // namespace
}  // namespace tide_link
