/*
 * Takes file locks in a temporary directory and checks who is refused while one is held. The
 * holder's handle keeps the lock until it is reset, and a refusal names the step that failed along
 * with the system's error. That step separates a file that could not be opened from one that
 * somebody else holds.
 */
#include "tide_link/env/file_lock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "tide_link/env/file_io.h"

namespace tide_link {
namespace {

namespace fs = std::filesystem;

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "file-lock-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real directory name
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(FileLockTest, HeldLockIsRefusedInThisProcessAndFreeAfterClose) {
  const fs::path path = dir_ / "client.lock";
  std::ofstream(path) << "content is never touched";
  auto holder = open_locked_file(posix_env(), path);
  ASSERT_TRUE(holder);

  // Locks that belong to the process, as fcntl's record locks do, would let this second open
  // succeed.
  auto rival = open_locked_file(posix_env(), path);
  ASSERT_FALSE(rival);
  EXPECT_EQ(rival.error().step, LockFileError::Step::kLock);
  EXPECT_EQ(lock_refusal_reason(rival.error().error),
            "lock acquisition failed because the operation would block");

  // Releases the lock by dropping the handle; the file itself stays, with its content.
  holder->reset();
  EXPECT_TRUE(open_locked_file(posix_env(), path));
  EXPECT_EQ(*read_file(posix_env(), path), "content is never touched");
}

TEST_F(FileLockTest, HeldLockIsRefusedInAnotherProcess) {
  const fs::path path = dir_ / "journal.json.lock";
  auto holder = open_locked_file(posix_env(), path);
  ASSERT_TRUE(holder);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto rival = open_locked_file(posix_env(), path);
    // Assertion failures in the child would not reach the parent's test run, so the outcome
    // travels as the exit code.
    const bool refused_as_held = !rival && rival.error().step == LockFileError::Step::kLock &&
                                 rival.error().error.code == EWOULDBLOCK;
    ::_exit(refused_as_held ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FileLockTest, RefusalReasons) {
  EXPECT_EQ(lock_refusal_reason(OsError{EWOULDBLOCK}),
            "lock acquisition failed because the operation would block");
  // Every code other than would-block tried here gets the same general text.
  EXPECT_EQ(lock_refusal_reason(OsError{EIO}), "lock acquisition failed due to I/O error");
  EXPECT_EQ(lock_refusal_reason(OsError{ENOLCK}), "lock acquisition failed due to I/O error");

  // The parent directory is missing, so it fails before any lock is tried.
  auto missing_dir = open_locked_file(posix_env(), dir_ / "no" / "such" / "x.lock");
  ASSERT_FALSE(missing_dir);
  EXPECT_EQ(missing_dir.error().step, LockFileError::Step::kOpen);
  EXPECT_EQ(missing_dir.error().error.code, ENOENT);
}

}  // namespace
}  // namespace tide_link
