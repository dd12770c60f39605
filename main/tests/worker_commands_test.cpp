// The worker's typed commands and their refusals, on a worker that has not connected yet: a
// recovery text that reaches the runner is refused with the runner's "no paired session".

#include <gtest/gtest.h>

#include "kestrune_client/client_worker.h"
#include "support/live_worker.h"

namespace kestrune_client {
namespace {

using testing::count_text;
using testing::LiveWorker;

// These texts are compared in full, so a change of wording in the worker has to be made here too.
constexpr const char* kUnsupported =
    "Unsupported command; use the connection and recovery controls.";
constexpr const char* kShape =
    "Recovery requires retry INDEX CONFIRM; the effect may already have happened.";
constexpr const char* kIndex = "Retry index must be a nonnegative integer.";
constexpr const char* kNoSession = "no paired session";

TEST(WorkerCommandsTest, RefusesTextsByTheirShape) {
  struct Case {
    std::string text;
    std::optional<std::string> refusal;
  };
  // The cases show which check answers. "say " must match exactly, with no blank before it, and
  // "reconnect" allows no blank around it, while retry is split into words and so accepts blanks
  // at both ends. An index may carry a plus sign but needs digits, and must fit 64 bits:
  // 18446744073709551615 gets as far as the runner, one more is refused as an index.
  const std::vector<Case> cases = {
      {"reconnect ", kUnsupported},
      {" reconnect", kUnsupported},
      {"say", kUnsupported},
      {"Say hello", kUnsupported},
      {" say hello", kUnsupported},
      {"say hello", "not connected"},
      {"say ", "not connected"},
      {"", kUnsupported},
      {" \t ", kUnsupported},
      {"tracker-hint", kUnsupported},
      {"retryx 5 CONFIRM", kUnsupported},
      {"retry", kShape},
      {"retry 5", kShape},
      {"retry 5 confirm", kShape},
      {"retry 5 CONFIRM now", kShape},
      {"retry -1 CONFIRM", kIndex},
      {"retry five CONFIRM", kIndex},
      {"retry + CONFIRM", kIndex},
      {"retry 18446744073709551616 CONFIRM", kIndex},
      {"retry 5 CONFIRM", kNoSession},
      {" retry\t5  CONFIRM ", kNoSession},
      {"retry\u3000+5\u00a0CONFIRM", kNoSession},  // Unicode white space separates words too
      {"retry 18446744073709551615 CONFIRM", kNoSession},
  };
  // One worker serves all the cases and is never ticked. A refusal must leave it usable and not
  // paused, and each one adds its own newest log entry.
  LiveWorker live;
  for (const Case& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(live.command(GuiCommand::Text{c.text}), c.refusal);
    const ActivityEntry& logged = live.worker->snapshot().activity.newest();
    EXPECT_EQ(logged.text, "Action refused: " + c.refusal.value_or("?"));
    EXPECT_EQ(logged.kind, ActivityKind::Error);
    EXPECT_FALSE(logged.item_class);
    EXPECT_FALSE(live.worker->paused());
  }
}

TEST(WorkerCommandsTest, RefusesTheOtherCommandsThatCannotBeCarriedOut) {
  LiveWorker live;
  EXPECT_EQ(live.command(GuiCommand::OpenSessionFolder{}),
            "This adapter does not expose a session folder.");
  EXPECT_EQ(live.command(GuiCommand::RetryParked{3}), kNoSession);
  // Both refusals are logged, but with different texts, so this one is counted once.
  EXPECT_EQ(count_text(live.worker->snapshot(), "Action refused: no paired session"), 1u);
}

// Once connected, the texts refused above with "not connected" are accepted, and an accepted
// command returns no text. "say " with nothing after it still sends a line, an empty one.
TEST(WorkerCommandsTest, SaysChatLinesWhileConnected) {
  LiveWorker live;
  live.tick_until_delivering();
  EXPECT_EQ(live.command(GuiCommand::Text{"say hello there"}), std::nullopt);
  EXPECT_EQ(live.command(GuiCommand::Text{"say "}), std::nullopt);
  EXPECT_EQ(live.worker->snapshot().activity.newest().text, "Action accepted.");
  EXPECT_EQ(live.worker->snapshot().activity.newest().kind, ActivityKind::CommandResult);
  // Acceptance does not mean arrival, so the worker is ticked until the room itself has both
  // lines; the snapshot is ignored.
  live.tick_until([&](const GuiSnapshot&) { return live.room.said().size() == 2; });
  EXPECT_EQ(live.room.said(), (std::vector<std::string>{"hello there", ""}));
  // The room's echo comes back as a print and is logged as a message.
  live.tick_until([](const GuiSnapshot& s) {
    // Looks for the line anywhere within the message, so whatever the print puts around it does
    // not matter.
    for (const std::string& text : testing::activity_texts(s, ActivityKind::Message)) {
      if (text.find("hello there") != std::string::npos) return true;
    }
    return false;
  });
}

}  // namespace
}  // namespace kestrune_client
