/*
 * Tests the channel between a window, which holds a GuiHandle, and a worker, which holds a
 * WorkerLink. Commands travel to the worker through a bounded queue in the order sent, while
 * snapshots travel back through a single place where a newer one replaces the older. None of the
 * calls is expected to wait: they report Full, Empty, Closed or no snapshot. Destroying one end is
 * how the other learns that it is gone. The first tests use one thread; the later ones run the
 * worker's end on a second thread and join it before reading its results.
 */
#include "kestrune_client/worker_link.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kestrune_client/gui_command.h"
#include "kestrune_client/gui_snapshot.h"

namespace kestrune_client {
namespace {

using Clock = std::chrono::steady_clock;
// A limit for failing runs only; the threaded tests normally finish as soon as their conditions
// hold.
constexpr auto kPatience = std::chrono::seconds(10);

GuiCommand text_command(std::string text) { return GuiCommand{GuiCommand::Text{std::move(text)}}; }

GuiSnapshot snapshot_with_revision(std::uint64_t revision) {
  GuiSnapshot snapshot;
  snapshot.revision = revision;
  return snapshot;
}

// Everything still queued, in order, and how the draining ended.
struct Drained {
  std::vector<GuiCommand> commands;
  GuiRecvError end;
};
// Stops at the first receive that yields no command. The error kept in end tells the two reasons
// apart: Empty while the window's end still exists, Closed once it is gone and the queue is used
// up.
Drained drain(WorkerLink& link) {
  Drained drained;
  while (true) {
    auto received = recv_gui_command(link);
    if (!received) {
      drained.end = received.error();
      return drained;
    }
    drained.commands.push_back(std::move(*received));
  }
}

TEST(WorkerLink, FullQueueRefusesAtOnceAndGivesTheCommandBack) {
  auto [handle, link] = create_gui_channel(kGuiCommandCapacity);
  // The literal 32 ties the test to the value of kGuiCommandCapacity: sends 0 to 31 fit and the
  // next one is refused.
  for (int i = 0; i < 32; ++i) {
    ASSERT_TRUE(send_gui_command(handle, text_command("say " + std::to_string(i)))) << i;
  }
  auto refused = send_gui_command(handle, text_command("say 32"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().reason, GuiSendError::Reason::Full);
  // The refusal hands the command back whole, so a caller can send it again later without having
  // kept a copy.
  EXPECT_EQ(refused.error().command, text_command("say 32"));

  Drained drained = drain(link);
  EXPECT_EQ(drained.end, GuiRecvError::Empty);
  ASSERT_EQ(drained.commands.size(), 32u);
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(drained.commands[i], text_command("say " + std::to_string(i)));

  // Room again once the worker took some.
  EXPECT_TRUE(send_gui_command(handle, GuiCommand{GuiCommand::Shutdown{}}));
}

// With no room at all the answer is still Full and not Closed, because the worker's end exists.
// The worker likewise sees Empty.
TEST(WorkerLink, ZeroCapacityRefusesEverySendAsFull) {
  auto [handle, link] = create_gui_channel(0);
  auto refused = send_gui_command(handle, GuiCommand{GuiCommand::Disconnect{}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().reason, GuiSendError::Reason::Full);
  EXPECT_EQ(recv_gui_command(link).error(), GuiRecvError::Empty);
}

TEST(WorkerLink, SendAfterWorkerEndIsGoneFailsAsClosedAndKeepsTheLastSnapshot) {
  auto [handle, link] = create_gui_channel(kGuiCommandCapacity);
  ASSERT_TRUE(send_gui_command(handle, text_command("reconnect")));  // dropped with the link
  // Published before the link is destroyed: the snapshot outlives the worker's end and can still
  // be taken once, whereas the queued command is lost with it.
  publish_snapshot(link, snapshot_with_revision(9));
  { WorkerLink gone = std::move(link); }

  const GuiCommand connect{GuiCommand::ConnectTo{"ws://h:1", "Ann", std::nullopt}};
  auto refused = send_gui_command(handle, connect);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().reason, GuiSendError::Reason::Closed);
  EXPECT_EQ(refused.error().command, connect);

  auto last = take_latest_snapshot(handle);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->revision, 9u);
  EXPECT_FALSE(take_latest_snapshot(handle).has_value());
}

// Closing the window's end does not discard its queued commands. One of the five is read before
// the handle goes and the other four afterwards, and only then does Closed appear; it stays the
// answer on further calls.
TEST(WorkerLink, WindowEndGoneDrainsQueuedCommandsThenReportsClosed) {
  auto [handle, link] = create_gui_channel(kGuiCommandCapacity);
  const std::vector<GuiCommand> sent = {
      GuiCommand{GuiCommand::Disconnect{}},
      text_command("retry 5 CONFIRM"),
      GuiCommand{GuiCommand::RetryParked{18446744073709551615u}},
      GuiCommand{GuiCommand::OpenSessionFolder{}},
      GuiCommand{GuiCommand::ConnectTo{"wss://x:2", "Bo", "pw"}},
  };
  for (const auto& command : sent) ASSERT_TRUE(send_gui_command(handle, command));
  EXPECT_EQ(recv_gui_command(link).value(), sent[0]);
  { GuiHandle gone = std::move(handle); }

  Drained drained = drain(link);
  EXPECT_EQ(drained.end, GuiRecvError::Closed);
  EXPECT_EQ(drained.commands, std::vector<GuiCommand>(sent.begin() + 1, sent.end()));
  EXPECT_EQ(recv_gui_command(link).error(), GuiRecvError::Closed);
}

// Revision 1 is replaced before anyone takes it, so the window sees 2 and never 1. Taking empties
// the place until the next publication.
TEST(WorkerLink, OnlyTheNewestSnapshotIsTakenAndOnlyOnce) {
  auto [handle, link] = create_gui_channel(kGuiCommandCapacity);
  EXPECT_FALSE(take_latest_snapshot(handle).has_value());

  publish_snapshot(link, snapshot_with_revision(1));
  publish_snapshot(link, snapshot_with_revision(2));
  auto taken = take_latest_snapshot(handle);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->revision, 2u);
  EXPECT_FALSE(take_latest_snapshot(handle).has_value());

  publish_snapshot(link, snapshot_with_revision(3));
  EXPECT_EQ(take_latest_snapshot(handle)->revision, 3u);
}

TEST(WorkerLink, MovedHandleStaysOpenUntilItsLastOwnerGoes) {
  auto [first, link] = create_gui_channel(kGuiCommandCapacity);
  GuiHandle second = std::move(first);
  ASSERT_TRUE(send_gui_command(second, text_command("reconnect")));
  auto [other, other_link] = create_gui_channel(kGuiCommandCapacity);
  other = std::move(second);  // the channel `other` had is closed, this one stays open
  EXPECT_EQ(recv_gui_command(other_link).error(), GuiRecvError::Closed);
  EXPECT_EQ(recv_gui_command(link).value(), text_command("reconnect"));
  // Empty, and not Closed, shows that neither move ended the first channel, even though two
  // handles have been moved from by now.
  EXPECT_EQ(recv_gui_command(link).error(), GuiRecvError::Empty);
}

// The worker's side of a window-mode run, reduced to the link: drain every queued command, then
// publish a snapshot counting the commands seen, until Shutdown or the closed channel. Bounded
// by kPatience so that a lost wake-up fails the test instead of hanging it.
struct FakeWorker {
  // Holds every command except Shutdown, which ends the run and is not stored. These members are
  // plain data, so the test may read them only after joining the thread. A run sets exactly one of
  // the three flags.
  std::vector<GuiCommand> received;
  bool ended_by_shutdown = false;
  bool ended_by_close = false;
  bool timed_out = false;

  // Takes the link by value, so returning destroys it and the window's later sends fail as Closed.
  void run(WorkerLink link) {
    const auto deadline = Clock::now() + kPatience;
    std::uint64_t revision = 0;
    while (Clock::now() < deadline) {
      auto command = recv_gui_command(link);
      if (command) {
        if (std::holds_alternative<GuiCommand::Shutdown>(command->value)) {
          ended_by_shutdown = true;
          return;
        }
        received.push_back(std::move(*command));
        // Goes back for the next command without publishing, so a snapshot is published only when
        // the queue was found empty and its count covers everything received so far.
        continue;
      }
      if (command.error() == GuiRecvError::Closed) {
        ended_by_close = true;
        return;
      }
      // Incremented before use, so the first revision is 1, above the 0 that take_until starts
      // from.
      GuiSnapshot snapshot = snapshot_with_revision(++revision);
      snapshot.ledger.queued = static_cast<std::uint32_t>(received.size());
      publish_snapshot(link, std::move(snapshot));
      std::this_thread::yield();
    }
    timed_out = true;
  }
};

// Keeps taking snapshots until one satisfies `done` or the deadline passes; checks that the
// revisions seen never go back.
template <class Done>
std::optional<GuiSnapshot> take_until(GuiHandle& handle, Done done) {
  // The window may miss snapshots that were replaced between two takes, so done should test
  // something that stays true, such as a revision of at least 100 and not exactly 100.
  const auto deadline = Clock::now() + kPatience;
  std::uint64_t last_revision = 0;
  while (Clock::now() < deadline) {
    if (auto snapshot = take_latest_snapshot(handle)) {
      // Strictly greater, so a snapshot handed out twice fails as well as one that goes back.
      EXPECT_GT(snapshot->revision, last_revision);
      last_revision = snapshot->revision;
      if (done(*snapshot)) return snapshot;
    }
    std::this_thread::yield();
  }
  return std::nullopt;
}

TEST(WorkerLinkThreads, CommandsArriveInOrderAndShutdownEndsTheWorker) {
  // More than sixty times the queue's capacity, so the commands can get through only if the worker
  // keeps making room. Each carries its own number, which lets the end of the test check both
  // order and completeness.
  constexpr int kCommands = 2000;
  auto [handle, link] = create_gui_channel(kGuiCommandCapacity);
  FakeWorker worker;
  // The link is moved into the thread's closure and from there into run, which needs the lambda to
  // be mutable. The worker object stays outside, so its results can be read after the join.
  std::thread thread([&worker, link = std::move(link)]() mutable { worker.run(std::move(link)); });

  // The window never waits: a full queue is retried here only by the test, on a later "frame".
  const auto deadline = Clock::now() + kPatience;
  int sent = 0;
  while (sent < kCommands && Clock::now() < deadline) {
    auto result =
        send_gui_command(handle, GuiCommand{GuiCommand::RetryParked{std::uint64_t(sent)}});
    if (result) {
      ++sent;
    } else {
      // Full is the only refusal expected while the worker runs; Closed would mean that it ended
      // early.
      ASSERT_EQ(result.error().reason, GuiSendError::Reason::Full);
      std::this_thread::yield();
    }
  }
  ASSERT_EQ(sent, kCommands);

  // The worker goes on publishing while idle, so the final count of 2000 shows up again even if
  // one snapshot carrying it is replaced.
  auto caught_up =
      take_until(handle, [](const GuiSnapshot& s) { return s.ledger.queued == kCommands; });
  EXPECT_TRUE(caught_up.has_value());

  while (!send_gui_command(handle, GuiCommand{GuiCommand::Shutdown{}})) {
    ASSERT_LT(Clock::now(), deadline);
    std::this_thread::yield();
  }
  thread.join();

  EXPECT_TRUE(worker.ended_by_shutdown);
  EXPECT_FALSE(worker.timed_out);
  ASSERT_EQ(worker.received.size(), std::size_t(kCommands));
  for (int i = 0; i < kCommands; ++i) {
    EXPECT_EQ(worker.received[i], GuiCommand{GuiCommand::RetryParked{std::uint64_t(i)}}) << i;
  }
  // After the worker ended, the window's sends fail as closed.
  EXPECT_EQ(send_gui_command(handle, text_command("reconnect")).error().reason,
            GuiSendError::Reason::Closed);
}

// Shutdown is refused by the full queue, so dropping the handle is the only signal left. The
// worker still receives all 32 queued texts before it sees the channel closed.
TEST(WorkerLinkThreads, ReleasingTheWindowEndStopsTheWorkerEvenWhenShutdownDidNotFit) {
  auto [handle, link] = create_gui_channel(kGuiCommandCapacity);
  // Fill the queue before the worker runs, so that Shutdown cannot be queued.
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(send_gui_command(handle, text_command("x")));
  ASSERT_FALSE(send_gui_command(handle, GuiCommand{GuiCommand::Shutdown{}}));

  FakeWorker worker;
  std::thread thread([&worker, link = std::move(link)]() mutable { worker.run(std::move(link)); });
  { GuiHandle closing_window = std::move(handle); }
  thread.join();

  EXPECT_TRUE(worker.ended_by_close);
  EXPECT_FALSE(worker.timed_out);
  EXPECT_EQ(worker.received.size(), 32u);
}

TEST(WorkerLinkThreads, WindowSeesTheWorkerGoWhileItRuns) {
  auto [handle, link] = create_gui_channel(kGuiCommandCapacity);
  std::atomic<bool> stop{false};
  std::thread thread([&stop, link = std::move(link)]() mutable {
    std::uint64_t revision = 0;
    const auto deadline = Clock::now() + kPatience;
    while (!stop.load() && Clock::now() < deadline) {
      publish_snapshot(link, snapshot_with_revision(++revision));
      std::this_thread::yield();
    }
    // The link is released as the thread ends.
  });

  // Reaching 100 shows that the worker publishes on while the window is slower, without waiting
  // for a snapshot to be taken.
  auto seen = take_until(handle, [](const GuiSnapshot& s) { return s.revision >= 100; });
  ASSERT_TRUE(seen.has_value());
  stop.store(true);
  // Joining first makes sure the link has been destroyed, so the next send must fail as Closed.
  thread.join();

  auto refused = send_gui_command(handle, text_command("reconnect"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().reason, GuiSendError::Reason::Closed);
  // The last publication is still there unless the window took it already.
  if (auto last = take_latest_snapshot(handle)) {
    // Whatever is left was published after the snapshot already taken, so its revision has to be
    // higher.
    EXPECT_GT(last->revision, seen->revision);
  }
  EXPECT_FALSE(take_latest_snapshot(handle).has_value());
}

}  // namespace
}  // namespace kestrune_client
