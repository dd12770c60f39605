/*
 * Exercises FaultEnv against real files in a temporary directory: a test arms a fault or a mode,
 * makes calls through the environment or the files it opened, then checks the results and the call
 * counters. Faults and counts belong to the environment, not to a file, so a fault injected after
 * a file was opened still reaches that file. The fixture gives each test a new directory and
 * environment, so nothing armed in one test carries over to the next.
 */
#include "fault_env/fault_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fault_env/temp_dir.h"
#include "tide_link/env/file_io.h"

namespace test_support {
namespace {

namespace fs = std::filesystem;
using tide_link::read_file;
using tide_link::write_all;

class FaultEnvTest : public ::testing::Test {
 protected:
  // Uses EXPECT because ASSERT needs a function returning void; a failed open is recorded and
  // yields null.
  std::unique_ptr<OpenFile> open_scratch(const std::string& name = "scratch") {
    auto file = env_.open(dir_ / name, OpenOptions::replace_no_follow());
    EXPECT_TRUE(file);
    return file ? std::move(*file) : nullptr;
  }

  // Declared before env_, so the directory is removed only after the environment is destroyed.
  TempDir dir_;
  FaultEnv env_;
};

// Each kind of call fails with the injected code, once, and is counted either way.
TEST_F(FaultEnvTest, EveryKindOfCallCanBeFailed) {
  struct Case {
    EnvCall call;
    std::function<int()> run;  // returns the errno seen, 0 on success
  };
  // Generic because the calls return results with different value types; only success or the error
  // code matters here.
  auto code_of = [](const auto& result) { return result ? 0 : result.error().code; };
  const std::vector<Case> cases = {
      {EnvCall::kOpen, [&]() { return code_of(env_.open(dir_ / "f", OpenOptions::lock_file())); }},
      {EnvCall::kWrite, [&]() { return code_of(open_scratch()->write_some("x")); }},
      {EnvCall::kRead,
       [&]() {
         char buffer[4];
         // Nothing else creates "r": lock_file() makes it when absent, so the read meets an empty
         // file, and reading no bytes still counts as success.
         return code_of((*env_.open(dir_ / "r", OpenOptions::lock_file()))->read_some(buffer));
       }},
      {EnvCall::kRead,
       [&]() {
         char buffer[4];
         return code_of((*env_.open(dir_ / "r", OpenOptions::lock_file()))->read_at(0, buffer));
       }},
      {EnvCall::kMetadata,
       [&]() { return code_of((*env_.open(dir_ / "r", OpenOptions::lock_file()))->size()); }},
      {EnvCall::kSync, [&]() { return code_of(open_scratch()->sync()); }},
      {EnvCall::kLock, [&]() { return code_of(open_scratch()->try_lock_exclusive()); }},
      {EnvCall::kClose, [&]() { return code_of(open_scratch()->close()); }},
      {EnvCall::kRename,
       [&]() {
         // Recreated on each run, because the second, successful rename moves "from" away.
         open_scratch("from");
         return code_of(env_.rename(dir_ / "from", dir_ / "to"));
       }},
      {EnvCall::kRemove,
       [&]() {
         open_scratch("doomed");
         return code_of(env_.remove(dir_ / "doomed"));
       }},
      {EnvCall::kSyncDirectory, [&]() { return code_of(env_.sync_directory(dir_.path())); }},
      {EnvCall::kCreateDirectories,
       [&]() { return code_of(env_.create_directories(dir_ / "a" / "b")); }},
      {EnvCall::kCanonical, [&]() { return code_of(env_.canonical(dir_.path())); }},
      {EnvCall::kMetadata, [&]() { return code_of(env_.metadata(dir_.path())); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call));
    env_.inject({.call = c.call, .code = ENOSPC});
    // Taken as a baseline because the setup of earlier rows has already made calls of several
    // kinds, opens above all. A row's own setup uses other kinds than the one it counts, so two
    // runs add exactly 2.
    const std::size_t before = env_.calls(c.call);
    EXPECT_EQ(c.run(), ENOSPC);
    EXPECT_EQ(c.run(), 0) << "a fault fires once unless persistent";
    EXPECT_EQ(env_.calls(c.call), before + 2);
  }
}

TEST_F(FaultEnvTest, NthPersistentAndPathFilteredFaults) {
  // Only matching opens count towards nth: "a.pending" is the first, "other" is passed over,
  // "b.pending" is the second and fails, and "c.pending" succeeds because the fault is spent.
  env_.inject({.call = EnvCall::kOpen, .code = EACCES, .nth = 2, .path_contains = ".pending"});
  EXPECT_TRUE(env_.open(dir_ / "a.pending", OpenOptions::lock_file()));
  EXPECT_TRUE(env_.open(dir_ / "other", OpenOptions::lock_file()));  // does not match
  auto second = env_.open(dir_ / "b.pending", OpenOptions::lock_file());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, EACCES);
  EXPECT_TRUE(env_.open(dir_ / "c.pending", OpenOptions::lock_file()));

  env_.inject({.call = EnvCall::kSync, .code = EIO, .persistent = true});
  auto file = open_scratch();
  EXPECT_FALSE(file->sync());
  EXPECT_FALSE(file->sync());
  // A persistent fault is not used up by firing, so the same file can sync again only once the
  // faults are cleared.
  env_.clear_faults();
  EXPECT_TRUE(file->sync());

  env_.reset_counts();
  EXPECT_EQ(env_.calls(EnvCall::kSync), 0u);
}

TEST_F(FaultEnvTest, ShortWritesStillDeliverEveryByteThroughTheWriteLoop) {
  env_.limit_write_chunk(3);
  const std::string content = "0123456789abcdef";
  auto file = open_scratch();
  ASSERT_TRUE(write_all(*file, content));
  ASSERT_TRUE(file->close());
  // 16 bytes in chunks of at most 3 take five full writes and one of a single byte.
  EXPECT_EQ(env_.calls(EnvCall::kWrite), 6u);
  EXPECT_EQ(*read_file(env_, dir_ / "scratch"), content);

  // A failure in the middle of the loop stops it with that error.
  env_.inject({.call = EnvCall::kWrite, .code = ENOSPC, .nth = 3});
  auto again = open_scratch();
  // nth counts from the injection, not from the six writes above, so the third of the six writes
  // needed here fails.
  auto failed = write_all(*again, content);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, ENOSPC);
}

TEST_F(FaultEnvTest, FailedCloseStillReleasesTheFileAndItsLock) {
  auto holder = open_scratch("held.lock");
  ASSERT_TRUE(holder->try_lock_exclusive());
  env_.inject({.call = EnvCall::kClose, .code = EIO});
  EXPECT_FALSE(holder->close());
  // holder is still alive, so the lock can be free only through the failed close() itself, not
  // through a destructor.
  auto next = env_.open(dir_ / "held.lock", OpenOptions::lock_file());
  ASSERT_TRUE(next);
  EXPECT_TRUE((*next)->try_lock_exclusive());
}

TEST_F(FaultEnvTest, VirtualSleepsAdvanceTheClocksWithoutWaiting) {
  // Must come before the loop, which would otherwise really sleep for ten hours.
  env_.set_sleep_mode(SleepMode::kVirtual);
  const auto steady_before = env_.monotonic_now();
  const auto wall_before = env_.wall_now();
  for (int i = 0; i < 10; ++i) env_.sleep_for(std::chrono::hours(1));
  // At least, not exactly, ten hours: real time may also pass between the two readings.
  EXPECT_GE(env_.monotonic_now() - steady_before, std::chrono::hours(10));
  EXPECT_GE(env_.wall_now() - wall_before, std::chrono::hours(10));
  EXPECT_EQ(env_.sleeps(), std::vector<std::chrono::nanoseconds>(10, std::chrono::hours(1)));
  EXPECT_EQ(env_.calls(EnvCall::kSleep), 10u);
}

}  // namespace
}  // namespace test_support
