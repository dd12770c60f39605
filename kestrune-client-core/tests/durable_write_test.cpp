/*
 * Checks durable_write against a real temporary directory, with FaultEnv counting the file-system
 * calls, shortening writes and injecting errors. The tests take the target through success,
 * refusal and failure, and look at three things afterwards: the target's bytes, the scratch file
 * "<target>.pending" and the call counts. Together they pin one order of work: make the folder,
 * resolve it, remove an old scratch file, open, write, sync, close, rename, sync the directory.
 * Until the rename the old target must stay readable, and a scratch file must not remain after a
 * failure.
 */
#include "kestrune_client_core/durable_write.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "fault_env/fault_env.h"
#include "fault_env/hostile_entry.h"
#include "fault_env/temp_dir.h"
#include "tide_link/env/file_io.h"

namespace kestrune_client_core {
namespace {

namespace fs = std::filesystem;
using test_support::EnvCall;
using test_support::FaultEnv;
using test_support::TempDir;

// An unreadable file comes back as a "<missing: ...>" text instead of ending the test, so a
// comparison with the expected bytes fails and shows the error. An empty file gives "", which
// keeps it distinct from an absent one.
std::string read_back(const fs::path& path) {
  auto content = tide_link::read_file(tide_link::posix_env(), path);
  return content ? *content : "<missing: " + content.error().text() + ">";
}

void put(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Walks the enum by casting 0 to kEnvCallKinds - 1, so the sum is zero just when no counted call
// of any kind was made.
std::size_t total_calls(const FaultEnv& env) {
  std::size_t total = 0;
  for (std::size_t kind = 0; kind < test_support::kEnvCallKinds; ++kind) {
    total += env.calls(static_cast<EnvCall>(kind));
  }
  return total;
}

class DurableWriteTest : public ::testing::Test {
 protected:
  TempDir dir_;
  FaultEnv env_;
};

TEST_F(DurableWriteTest, ReplacesTheTargetWithExactlyTheBytesAndLeavesNoScratchFile) {
  const fs::path target = dir_ / "journal.json";
  put(target, "old content that is longer than the new one");
  // The length is given because the text holds a NUL: 7 bytes of JSON, the NUL and 4 bytes of
  // "tail" make 12. With chunks of at most 5 bytes the write needs at least three calls, such as
  // 5, 5 and 2.
  std::string bytes("{\"a\":1}\0tail", 12);
  env_.limit_write_chunk(5);  // the write loop must carry on after short writes

  ASSERT_TRUE(durable_write(env_, target, bytes));
  EXPECT_EQ(read_back(target), bytes);
  EXPECT_FALSE(fs::exists(dir_ / "journal.json.pending"));
  EXPECT_EQ(env_.calls(EnvCall::kSync), 1u);
  EXPECT_EQ(env_.calls(EnvCall::kRename), 1u);
  EXPECT_EQ(env_.calls(EnvCall::kSyncDirectory), 1u);

  ASSERT_TRUE(durable_write(env_, target, ""));
  EXPECT_EQ(read_back(target), "");
}

TEST_F(DurableWriteTest, CreatesMissingParentDirectories) {
  const fs::path target = dir_ / "run" / "bridge" / "session.json";
  ASSERT_TRUE(durable_write(target, "{}"));
  EXPECT_EQ(read_back(target), "{}");
}

TEST_F(DurableWriteTest, LeftoverScratchFileIsReplacedByANewOne) {
  const fs::path target = dir_ / "command.json";
  put(dir_ / "command.json.pending", "half of an earlier attempt, much longer than the new");
  ASSERT_TRUE(durable_write(env_, target, "new"));
  EXPECT_EQ(read_back(target), "new");
  EXPECT_FALSE(fs::exists(dir_ / "command.json.pending"));
  // One remove clears the leftover and one open creates its successor. After a successful rename
  // nothing is left under the scratch name, so no second remove is expected.
  EXPECT_EQ(env_.calls(EnvCall::kRemove), 1u);
  EXPECT_EQ(env_.calls(EnvCall::kOpen), 1u);
}

TEST_F(DurableWriteTest, TargetWithoutAFileNameIsRefusedBeforeAnythingIsTouched) {
  // The file name part is empty for "", "/" and "sub/", but is "." or ".." for the others, so a
  // test for an empty name alone would not refuse them all.
  for (const fs::path& target : {fs::path(""), fs::path("."), fs::path(".."), fs::path("/"),
                                 dir_ / "sub" / "..", dir_ / "sub" / ".", dir_ / "sub/"}) {
    SCOPED_TRACE(target.string());
    auto refused = durable_write(env_, target, "x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "atomic file needs a file name");
  }
  // The counters are not reset inside the loop, so this one check covers all the paths. Even the
  // parent folder must not be created before the name is checked.
  EXPECT_EQ(total_calls(env_), 0u);
  EXPECT_FALSE(fs::exists(dir_ / "sub"));
}

TEST_F(DurableWriteTest, BareFileNameIsWrittenIntoTheWorkingDirectory) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir_.path());
  auto written = durable_write("profile.json", "{}");
  // The working directory belongs to the whole process. It is restored before the assertion,
  // because a failing ASSERT returns from the test at once and would leave later tests inside a
  // removed directory.
  fs::current_path(previous);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(read_back(dir_ / "profile.json"), "{}");
}

// The bridge directory may be writable by the game: whatever it plants under the scratch name is
// removed, never followed or written through, and the file it points at keeps its bytes and
// names.
TEST_F(DurableWriteTest, PlantedEntryAtTheScratchNameIsRemovedNotWrittenThrough) {
  using test_support::HostileEntry;
  struct Case {
    HostileEntry entry;
    std::string error;  // empty: the write succeeds
  };
  // Links and the FIFO can be unlinked by a plain remove, so the write goes on. The directory case
  // expects ENOTEMPTY: removal is not recursive, and the write must then stop without creating the
  // target.
  const std::vector<Case> cases = {
      {HostileEntry::kHardLinkOutside, ""},
      {HostileEntry::kLinkOutside, ""},
      {HostileEntry::kDanglingLink, ""},
      {HostileEntry::kDeviceLink, ""},
      {HostileEntry::kFifo, ""},
      {HostileEntry::kDirectory, "durable host store: " + tide_link::os_error_text(ENOTEMPTY)},
  };
  fs::create_directory(dir_ / "outside");
  fs::create_directory(dir_ / "bridge");
  const fs::path target = dir_ / "bridge" / "command.json";
  const fs::path scratch = dir_ / "bridge" / "command.json.pending";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(test_support::hostile_entry_name(c.entry)));
    const fs::path victim = dir_ / "outside" / "victim";
    fs::remove(victim);
    if (c.entry != HostileEntry::kDanglingLink) put(victim, "precious");
    // Taken before planting, so the later comparison spans both the planting and the write. For
    // the dangling link there is no victim, and a write that followed the link would create one.
    const test_support::FileState before = test_support::file_state(victim);
    fs::remove_all(scratch);
    fs::remove(target);
    test_support::plant_hostile_entry(c.entry, scratch, victim);

    // Opening a FIFO for writing can block until a reader appears, so the call runs under a time
    // limit.
    test_support::run_within(std::chrono::seconds(5), "durable_write", [&] {
      auto written = durable_write(env_, target, "payload");
      EXPECT_EQ(written ? "" : written.error(), c.error);
    });
    EXPECT_EQ(test_support::file_state(victim), before);
    if (c.error.empty()) {
      EXPECT_EQ(read_back(target), "payload");
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
  }
}

TEST_F(DurableWriteTest, FailureAtAnyStepIsReportedWithItsTextAndStopsThere) {
  struct Case {
    EnvCall call;
    int code;
    bool target_replaced;  // the step comes after the rename
  };
  const std::vector<Case> cases = {
      {EnvCall::kCreateDirectories, EACCES, false},
      {EnvCall::kCanonical, ENOENT, false},
      {EnvCall::kRemove, EACCES, false},
      {EnvCall::kOpen, EMFILE, false},
      {EnvCall::kWrite, ENOSPC, false},
      {EnvCall::kSync, EIO, false},
      {EnvCall::kClose, EDQUOT, false},
      {EnvCall::kRename, EBUSY, false},
      // The directory entry already names the new file; only its durability is unconfirmed.
      {EnvCall::kSyncDirectory, EIO, true},
  };
  const std::vector<EnvCall> steps = {EnvCall::kCreateDirectories,
                                      EnvCall::kCanonical,
                                      EnvCall::kRemove,
                                      EnvCall::kOpen,
                                      EnvCall::kWrite,
                                      EnvCall::kSync,
                                      EnvCall::kClose,
                                      EnvCall::kRename,
                                      EnvCall::kSyncDirectory};
  const std::string old_content = "{\"version\":1,\"snapshot\":\"old\"}";
  const std::string new_content = "{\"version\":1,\"snapshot\":\"new\"}";
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call));
    const fs::path target = dir_ / "journal.json";
    put(target, old_content);
    env_.reset_counts();
    // The fault has to strike once: the second write of this round uses the same env_ without
    // clearing it and must succeed.
    env_.inject({.call = c.call, .code = c.code});

    auto failed = durable_write(env_, target, new_content);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "durable host store: " + tide_link::os_error_text(c.code));
    EXPECT_EQ(read_back(target), c.target_replaced ? new_content : old_content);
    // No scratch file outlives a failed write, holding space the next one may need.
    EXPECT_FALSE(fs::exists(dir_ / "journal.json.pending"));

    bool after_failure = false;
    // The list must keep the order in which durable_write works. For a fault at kWrite, the
    // entries up to kWrite are passed over, then kSync, kClose, kRename and kSyncDirectory must
    // each show 0 calls. The remove that clears the scratch file after a failed write does not
    // disturb this, since kRemove stands earlier in the list.
    for (EnvCall step : steps) {
      if (after_failure) {
        EXPECT_EQ(env_.calls(step), 0u) << "step " << static_cast<int>(step);
      }
      if (step == c.call) after_failure = true;
    }
    // The next attempt succeeds, whatever the failure left behind.
    ASSERT_TRUE(durable_write(env_, target, new_content));
    EXPECT_EQ(read_back(target), new_content);
    EXPECT_FALSE(fs::exists(dir_ / "journal.json.pending"));
  }
}

}  // namespace
}  // namespace kestrune_client_core
