/*
 * Checks that acquire_role_lock lets one holder at a time have a role in a bridge folder, both
 * inside one process and between two. The returned result owns the lock, so it is held for as long
 * as that value lives and freed when the value is dropped or its process ends. The last test
 * forces failures to check which error text each kind gives.
 */
#include "kestrune_file_bridge/role_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "fault_env/fault_env.h"
#include "fault_env/temp_dir.h"

namespace kestrune_file_bridge {
namespace {

constexpr const char* kHeldText =
    "another client owns this bridge: lock acquisition failed because the operation would block";

TEST(RoleLock, SecondHolderInThisProcessIsRefusedUntilTheFirstIsDropped) {
  test_support::TempDir dir;
  auto& env = tide_link::posix_env();
  const auto bridge = dir / "run" / "bridge";  // parents made on the way
  auto first = acquire_role_lock(env, bridge, "client");
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(std::filesystem::exists(bridge / "client.lock"));

  auto second = acquire_role_lock(env, bridge, "client");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), kHeldText);

  // Overwriting the result with an error destroys the lock it held, which frees it without ending
  // the scope.
  first = tide_link::Err(std::string("dropped"));
  auto third = acquire_role_lock(env, bridge, "client");
  EXPECT_TRUE(third) << third.error();
}

TEST(RoleLock, HolderInAnotherProcessRefusesUs) {
  test_support::TempDir dir;
  auto& env = tide_link::posix_env();
  // The child reports on ready once it has tried the lock, and the parent writes to release when
  // the child may end. No step depends on timing.
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The lock lives through the blocking read below. _exit then skips destructors, so the child
    // does not clean up objects copied from the parent, and the system frees the lock as the
    // process ends.
    auto held = acquire_role_lock(env, dir.path(), "client");
    char byte = held ? '1' : '0';
    (void)!write(ready[1], &byte, 1);
    (void)!read(release[0], &byte, 1);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, '1');
  auto ours = acquire_role_lock(env, dir.path(), "client");
  ASSERT_FALSE(ours);
  EXPECT_EQ(ours.error(), kHeldText);

  (void)!write(release[1], &byte, 1);
  int status = 0;
  // Waiting for the child's end must come before the next attempt, or the child might still hold
  // the lock.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  auto after = acquire_role_lock(env, dir.path(), "client");
  EXPECT_TRUE(after) << after.error();
}

TEST(RoleLock, FailuresGiveTheSystemTextOrTheIoText) {
  test_support::TempDir dir;
  test_support::FaultEnv env;
  env.inject({.call = test_support::EnvCall::kLock, .code = EIO});
  auto locked = acquire_role_lock(env, dir.path(), "client");
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error(),
            "another client owns this bridge: lock acquisition failed due to I/O error");

  env.inject({.call = test_support::EnvCall::kOpen, .code = EACCES});
  locked = acquire_role_lock(env, dir.path(), "client");
  ASSERT_FALSE(locked);
  // A failed open gives the plain system text, without the words about another client that a
  // failed lock call gets.
  EXPECT_EQ(locked.error(), tide_link::os_error_text(EACCES));

  // A file where the directory should be.
  { std::ofstream(dir / "plain") << "x"; }
  locked = acquire_role_lock(env, dir / "plain", "client");
  ASSERT_FALSE(locked);
  // Just the form of the message is checked, not which system error arises.
  EXPECT_NE(locked.error().find("(os error"), std::string::npos) << locked.error();
}

}  // namespace
}  // namespace kestrune_file_bridge
