#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fault_env/hostile_entry.h"
#include "tide_link/env/env.h"
#include "tide_link/env/file_io.h"

namespace tide_link {
namespace {

namespace fs = std::filesystem;

class PosixEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's own writable buffer,
    // and dir_ can be set only afterwards, once the pattern holds the real name.
    std::string pattern = (fs::temp_directory_path() / "posix-env-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void put(const fs::path& path, const std::string& content) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // bytes are there for the next call.
    std::ofstream(path, std::ios::binary) << content;
  }
  // Turns a failed read into its error text in angle brackets, so a comparison fails with the
  // cause shown instead of dereferencing an empty result.
  static std::string get(const fs::path& path) {
    auto content = read_file(posix_env(), path);
    return content ? *content : "<" + content.error().text() + ">";
  }

  Env& env_ = posix_env();
  fs::path dir_;
};

TEST_F(PosixEnvTest, SecondHandleOfALockedFileIsRefusedUntilTheHolderCloses) {
  const fs::path lock_path = dir_ / "journal.json.lock";
  auto holder = env_.open(lock_path, OpenOptions::lock_file());
  ASSERT_TRUE(holder);
  ASSERT_TRUE((*holder)->try_lock_exclusive());

  // The rival is a second open within the same process, so its refusal shows that the lock belongs
  // to the open handle and not to the process.
  auto rival = env_.open(lock_path, OpenOptions::lock_file());
  ASSERT_TRUE(rival);
  auto refused = (*rival)->try_lock_exclusive();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, EWOULDBLOCK);

  // Record locks would be dropped here: closing any descriptor of the file must not free it.
  auto reader = env_.open(lock_path, OpenOptions::read());
  ASSERT_TRUE(reader);
  ASSERT_TRUE((*reader)->close());
  EXPECT_FALSE((*rival)->try_lock_exclusive());

  ASSERT_TRUE((*holder)->close());
  // This is the handle that was refused twice: a refusal leaves it usable, and closing the holder
  // is enough to free the lock.
  EXPECT_TRUE((*rival)->try_lock_exclusive());
}

TEST_F(PosixEnvTest, OpenModesCreateTruncateAndRefuseLinksAsDeclared) {
  const fs::path lock_path = dir_ / "held.lock";
  put(lock_path, "keep me");
  auto lock = env_.open(lock_path, OpenOptions::lock_file());
  ASSERT_TRUE(lock);
  EXPECT_EQ(get(lock_path), "keep me");

  const fs::path scratch = dir_ / "doc.json.pending";
  // The leftover is longer than the new text, so an open that did not truncate would leave "newt
  // over from a failed write".
  put(scratch, "left over from a failed write");
  auto replaced = env_.open(scratch, OpenOptions::replace_no_follow());
  ASSERT_TRUE(replaced);
  ASSERT_TRUE(write_all(**replaced, "new"));
  ASSERT_TRUE((*replaced)->close());
  EXPECT_EQ(get(scratch), "new");

  const fs::path victim = dir_ / "victim";
  put(victim, "untouched");
  const fs::path planted = dir_ / "planted.pending";
  fs::create_symlink(victim, planted);
  auto through_link = env_.open(planted, OpenOptions::replace_no_follow());
  ASSERT_FALSE(through_link);
  EXPECT_EQ(through_link.error().code, ELOOP);
  // The link has to be refused before any truncation, or the victim would be emptied although the
  // open failed.
  EXPECT_EQ(get(victim), "untouched");

  auto missing = env_.open(dir_ / "missing", OpenOptions::read());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
}

// What another program planted where a document or a lock file is expected is refused at once:
// nothing waits on a FIFO or device, a lock file is never made or taken through a link, and the
// file a link points at keeps its bytes and names.
TEST_F(PosixEnvTest, ReadsAndLockFilesRefuseWhatIsNotARegularFileWithoutWaiting) {
  using test_support::HostileEntry;
  struct Case {
    HostileEntry entry;
    int read_code;  // 0: opens (the victim, through the link)
    int lock_code;
  };
  // A read follows links, so its code describes the target: not a regular file for the device, 0
  // for the victim, ENOENT for the dangling link. A lock file open stops at the link itself,
  // giving ELOOP whatever the target is.
  const Case cases[] = {
      {HostileEntry::kFifo, kNotRegularFile, kNotRegularFile},
      {HostileEntry::kDeviceLink, kNotRegularFile, ELOOP},
      {HostileEntry::kDirectory, EISDIR, EISDIR},
      {HostileEntry::kLinkOutside, 0, ELOOP},
      {HostileEntry::kDanglingLink, ENOENT, ELOOP},
  };
  ASSERT_TRUE(env_.create_directories(dir_ / "outside"));
  for (const Case& c : cases) {
    const std::string name(test_support::hostile_entry_name(c.entry));
    SCOPED_TRACE(name);
    const fs::path victim = dir_ / "outside" / "victim";
    // The victim is rebuilt for each case. For the dangling link it stays absent, so the
    // comparison after the opens also shows that neither of them created it.
    fs::remove(victim);
    if (c.entry != HostileEntry::kDanglingLink) put(victim, "precious");
    const test_support::FileState before = test_support::file_state(victim);
    const fs::path planted = dir_ / "planted";
    // The previous case may have planted a directory, which remove_all clears; it removes a link
    // without touching the target.
    fs::remove_all(planted);
    test_support::plant_hostile_entry(c.entry, planted, victim);

    // Opening a FIFO that has no peer can block indefinitely, so the opens run under a time limit.
    test_support::run_within(std::chrono::seconds(5), "opening a " + name, [&] {
      auto read = env_.open(planted, OpenOptions::read());
      EXPECT_EQ(read ? 0 : read.error().code, c.read_code);
      auto lock = env_.open(planted, OpenOptions::lock_file());
      EXPECT_EQ(lock ? 0 : lock.error().code, c.lock_code);
    });
    EXPECT_EQ(test_support::file_state(victim), before);
  }
}

TEST_F(PosixEnvTest, PositionalReadsLeaveTheStreamPositionAlone) {
  put(dir_ / "doc", "0123456789");
  auto file = env_.open(dir_ / "doc", OpenOptions::read());
  ASSERT_TRUE(file);
  EXPECT_EQ(*(*file)->size(), 10u);
  char buffer[4];
  // Offset 6 of ten bytes leaves exactly four, and a read at offset 10, the end, gives 0 bytes and
  // not an error.
  ASSERT_EQ(*(*file)->read_at(6, buffer), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(*(*file)->read_at(10, buffer), 0u);
  // read_to_end starts at the stream position, so the full text comes back only if the reads above
  // did not move it.
  EXPECT_EQ(*read_to_end(**file), "0123456789");
}

TEST_F(PosixEnvTest, ClosedFileRefusesFurtherUse) {
  auto file = env_.open(dir_ / "f", OpenOptions::replace_no_follow());
  ASSERT_TRUE(file);
  ASSERT_TRUE((*file)->close());
  // A second close must not reach the old descriptor number, which the system may have given to
  // another file by then.
  auto again = (*file)->close();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, EBADF);
  EXPECT_FALSE((*file)->write_some("x"));
}

TEST_F(PosixEnvTest, CreateDirectoriesMakesMissingAncestorsAndStopsAtAFile) {
  const fs::path nested = dir_ / "a" / "b" / "c";
  ASSERT_TRUE(env_.create_directories(nested));
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(env_.create_directories(nested));  // already there

  put(dir_ / "file", "");
  auto blocked = env_.create_directories(dir_ / "file" / "sub");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().code, ENOTDIR);
}

TEST_F(PosixEnvTest, CanonicalResolvesLinksAndDotSegments) {
  ASSERT_TRUE(env_.create_directories(dir_ / "real" / "inner"));
  fs::create_directory_symlink(dir_ / "real", dir_ / "alias");
  // The expected path is built on the canonical form of dir_, because the temporary directory may
  // itself lie behind a link.
  auto canonical_dir = env_.canonical(dir_);
  ASSERT_TRUE(canonical_dir);
  // The alias resolves to real, inner is entered and left again by "..", and "." adds nothing, so
  // real remains.
  auto resolved = env_.canonical(dir_ / "alias" / "inner" / ".." / ".");
  ASSERT_TRUE(resolved);
  EXPECT_EQ(*resolved, *canonical_dir / "real");

  auto missing = env_.canonical(dir_ / "nowhere");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
}

TEST_F(PosixEnvTest, RenameReplacesTheTargetAndDirectorySyncSucceeds) {
  put(dir_ / "new", "fresh");
  put(dir_ / "old", "stale");
  ASSERT_TRUE(env_.rename(dir_ / "new", dir_ / "old"));
  EXPECT_EQ(get(dir_ / "old"), "fresh");
  EXPECT_FALSE(fs::exists(dir_ / "new"));
  EXPECT_TRUE(env_.sync_directory(dir_));

  auto not_a_directory = env_.sync_directory(dir_ / "old");
  ASSERT_FALSE(not_a_directory);
  EXPECT_EQ(not_a_directory.error().code, ENOTDIR);

  ASSERT_TRUE(env_.remove(dir_ / "old"));
  auto gone = env_.metadata(dir_ / "old");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code, ENOENT);
}

TEST_F(PosixEnvTest, MetadataAndBoundedReads) {
  put(dir_ / "doc", "0123456789");
  auto info = env_.metadata(dir_ / "doc");
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->is_regular);
  EXPECT_FALSE(info->is_directory);
  EXPECT_EQ(info->size, 10u);
  EXPECT_TRUE(env_.metadata(dir_)->is_directory);

  auto head = read_file(env_, dir_ / "doc", 4);
  ASSERT_TRUE(head);
  EXPECT_EQ(*head, "0123");
  EXPECT_EQ(get(dir_ / "doc"), "0123456789");

  // A whole file, or nothing when it exceeds the limit.
  auto whole = read_whole_file(env_, dir_ / "doc", 10);
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, "0123456789");
  auto too_large = read_whole_file(env_, dir_ / "doc", 9);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().code, EFBIG);
  put(dir_ / "empty", "");
  EXPECT_EQ(*read_whole_file(env_, dir_ / "empty", 0), "");
}

TEST(PosixEnvProcess, ProcessIdIsThisProcess) {
  EXPECT_EQ(posix_env().process_id(), static_cast<std::uint32_t>(::getpid()));
}

}  // namespace
}  // namespace tide_link
