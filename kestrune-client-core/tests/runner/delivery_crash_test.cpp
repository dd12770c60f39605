// A delivery run killed at each point of a delivery, then run again over the same journal, the
// same item history and the same game: every item ends applied exactly once.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fault_env/forwarding_env.h"
#include "journal_fixture.h"
#include "kestrune_client_core/delivery_run.h"

namespace kestrune_client_core::testing {
namespace {

// Forwards to the POSIX Env and kills the process around one chosen rename (one per journal
// write), as a power cut or crash at that moment would.
class KillingEnv final : public test_support::ForwardingEnv {
 public:
  enum class When { Before, After };
  KillingEnv(std::size_t rename_number, When when)
      : ForwardingEnv(tide_link::posix_env()), target_(rename_number), when_(when) {}

  tide_link::Status<tide_link::OsError> rename(const std::filesystem::path& from,
                                               const std::filesystem::path& to) override {
    const bool chosen = ++renames_ == target_;
    if (chosen && when_ == When::Before) raise(SIGKILL);
    auto renamed = ForwardingEnv::rename(from, to);
    if (chosen && when_ == When::After) raise(SIGKILL);
    return renamed;
  }

 private:
  std::size_t target_;
  When when_;
  std::size_t renames_ = 0;
};

constexpr std::uint64_t kItems = 3;

std::vector<HistoryItem> server_history() {
  std::vector<HistoryItem> items;
  for (std::uint64_t i = 0; i < kItems; ++i) items.push_back({i, static_cast<std::int64_t>(i)});
  return items;
}

// One process's run: bind, take the history in, deliver. Returns the run's error text, if any.
std::string run_once(const std::filesystem::path& dir, tide_link::Env& env,
                     test_support::TestGameAdapter& game) {
  HostStore store(dir / "journal.json", env);
  auto snapshot = store.bind(test_identity());
  if (!snapshot) return snapshot.error();
  auto journal = reconcile_snapshot(test_identity(), *snapshot);
  if (!journal) return journal.error().text();
  (void)game.check_session_against_patch(test_server_slot(), {});
  auto entered = enqueue_history(*journal, game, server_history());
  if (!entered) return entered.error();
  auto report = run_deliveries(*journal, game, store);
  if (!report) return report.error().text();
  return {};
}

TEST(DeliveryCrash, EveryItemIsAppliedExactlyOnceAfterAKillAtAnyPoint) {
  enum class Point { BeforeWriteAhead, AfterWriteAhead, AfterGameApplied, AfterOutcome };
  struct Case {
    std::string name;
    Point point;
  };
  const std::vector<Case> points = {{"before the write-ahead", Point::BeforeWriteAhead},
                                    {"after the write-ahead", Point::AfterWriteAhead},
                                    {"after the game applied", Point::AfterGameApplied},
                                    {"after the outcome was recorded", Point::AfterOutcome}};
  for (const Case& c : points) {
    for (std::uint64_t victim = 0; victim < kItems; ++victim) {
      SCOPED_TRACE(c.name + ", item " + std::to_string(victim));
      test_support::TempDir dir;
      const test_support::TestGameAdapter::Options game_options{"save-1", dir / "ledger.txt"};
      // Journal writes of a fresh journal: 1 for the bind, then 2 per delivered item.
      const std::size_t write_ahead = 2 + 2 * victim;

      const pid_t child = fork();
      ASSERT_NE(child, -1);
      if (child == 0) {
        std::size_t rename = write_ahead;
        auto when = KillingEnv::When::Before;
        if (c.point == Point::AfterWriteAhead) when = KillingEnv::When::After;
        if (c.point == Point::AfterOutcome)
          rename = write_ahead + 1, when = KillingEnv::When::After;
        if (c.point == Point::AfterGameApplied) rename = 0;  // the game's hook kills instead
        KillingEnv env(rename, when);
        test_support::TestGameAdapter game(game_options);
        game.set_after_apply([&](const SessionIdentity&, const Effect& effect) {
          if (c.point == Point::AfterGameApplied && effect.id == received_effect_key(victim)) {
            raise(SIGKILL);
          }
        });
        run_once(dir.path(), env, game);
        _exit(0);  // not killed: the test below fails on the exit status
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

      test_support::TestGameAdapter game(game_options);
      EXPECT_EQ(run_once(dir.path(), tide_link::posix_env(), game), "");
      for (std::uint64_t i = 0; i < kItems; ++i) {
        EXPECT_EQ(game.times_applied(received_effect_key(i)), 1u) << "item " << i;
      }
      auto disk = records_on_disk(dir / "journal.json");
      for (std::uint64_t i = 0; i < kItems; ++i) {
        EXPECT_EQ(disk.at(received_effect_key(i)).state, DeliveryState::completed());
      }
    }
  }
}

}  // namespace
}  // namespace kestrune_client_core::testing
