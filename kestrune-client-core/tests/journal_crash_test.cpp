// Crash safety of the journal: a child process rewrites the journal checkpoint after checkpoint
// and is killed with SIGKILL at random moments, in the middle of writing, flushing or renaming.
// After every kill the journal must read as the whole journal of one checkpoint.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "fault_env/temp_dir.h"
#include "kestrune_client_core/host_store.h"
#include "kestrune_client_core/journal_file.h"
#include "tide_link/env/file_io.h"

namespace kestrune_client_core {
namespace {

namespace fs = std::filesystem;

const SessionIdentity kIdentity{"Zolvin 2", "CRASH", 0, 1, "save"};
constexpr std::uint64_t kIds = 37;

std::string effect_id(std::uint64_t k) {
  std::string digits = std::to_string(k % kIds);
  return "received:" + std::string(20 - digits.size(), '0') + digits;
}

// The record that checkpoint number k writes. Payloads differ in size per id, so journals of
// neighbouring checkpoints differ in length, and stay the same for one id, as checkpoints need.
DeliveryRecord checkpoint_record(std::uint64_t k) {
  const std::size_t fill = 2000 + static_cast<std::size_t>(k % kIds) * 700;
  Effect effect{effect_id(k), EffectKind::Permanent,
                tide_link::JsonObject{{"fill", std::string(fill, 'x')}}};
  const std::string reason = "checkpoint " + std::to_string(k);
  return DeliveryRecord{std::move(effect), k % 2 == 0 ? DeliveryState::rejected(reason)
                                                      : DeliveryState::uncertain(reason)};
}

// The journal after checkpoints 1 to k.
HostSnapshot journal_after(std::uint64_t k) {
  std::map<std::string, DeliveryRecord> latest;
  for (std::uint64_t j = 1; j <= k; ++j)
    latest.insert_or_assign(effect_id(j), checkpoint_record(j));
  HostSnapshot snapshot{kIdentity, {}};
  for (auto& [id, record] : latest) snapshot.records.push_back(record);
  return snapshot;
}

// The number of the last checkpoint in `snapshot`, from the reasons that carry it.
std::uint64_t last_checkpoint(const HostSnapshot& snapshot) {
  std::uint64_t last = 0;
  for (const DeliveryRecord& record : snapshot.records) {
    last = std::max<std::uint64_t>(last, std::stoull(record.state.reason().substr(11)));
  }
  return last;
}

// Runs in the child: continues the checkpoints after the journal's last one until killed, and
// reports each finished checkpoint with one byte on `progress_fd` (never blocking on it).
[[noreturn]] void rewrite_forever(const fs::path& journal, int progress_fd) {
  ::fcntl(progress_fd, F_SETFL, O_NONBLOCK);
  HostStore store(journal);
  auto bound = store.bind(kIdentity);
  if (!bound) ::_exit(2);
  std::uint64_t k = last_checkpoint(*bound);
  for (;;) {
    if (!store.checkpoint(kIdentity, checkpoint_record(++k))) ::_exit(3);
    (void)!::write(progress_fd, "c", 1);
  }
}

TEST(JournalCrash, EveryKillLeavesAWholeJournalOfOneCheckpoint) {
  test_support::TempDir dir;
  const fs::path journal = dir / "journal.json";
  std::mt19937 random(20261219);
  std::uniform_int_distribution<int> delay_us(0, 4000);
  std::uint64_t previous = 0;

  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) rewrite_forever(journal, progress[1]);
    ::close(progress[1]);
    // Once the child has finished one checkpoint of this round, the kill lands after a random
    // pause, at whatever step of a later checkpoint the child has reached.
    char byte = 0;
    const bool progressed = ::read(progress[0], &byte, 1) == 1;
    if (progressed) std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, SIGKILL);
    ::close(progress[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(progressed && WIFSIGNALED(status)) << "the child stopped by itself: " << status;

    const std::string text = *tide_link::read_file(tide_link::posix_env(), journal);
    HostStore reader(journal);
    auto bound = reader.bind(kIdentity);
    ASSERT_TRUE(bound) << bound.error();
    const std::uint64_t last = last_checkpoint(*bound);
    EXPECT_GT(last, previous) << "a finished checkpoint is never lost";
    EXPECT_EQ(*bound, journal_after(last));
    EXPECT_EQ(text, serialize_envelope(Envelope{1, journal_after(last)}));
    previous = last;
  }
}

}  // namespace
}  // namespace kestrune_client_core
