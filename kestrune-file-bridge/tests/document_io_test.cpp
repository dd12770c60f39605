/*
 * Checks how whole documents are written to and read from files: the size limit, the reuse of a
 * read buffer, the refusal of anything but regular files and the retries of a failed rename. Some
 * tests work on the real file system; those that need a failing call inject it through `FaultEnv`,
 * which also counts calls and records pauses. Error texts are compared in full, because they show
 * at which step an operation stopped.
 */
#include "kestrune_file_bridge/document_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "fault_env/fault_env.h"
#include "fault_env/hostile_entry.h"
#include "fault_env/temp_dir.h"

namespace kestrune_file_bridge {
namespace {

using test_support::EnvCall;
using test_support::FaultEnv;

// Reads with a plain stream, so that a check of what was written does not lean on the reader under
// test.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DocumentBytes, SizeLimitOnBothSides) {
  test_support::TempDir dir;
  auto& env = tide_link::posix_env();
  const std::string at_limit(kMaxDocumentBytes, ' ');
  const std::string past_limit(kMaxDocumentBytes + 1, ' ');

  // The limit is inclusive: exactly `kMaxDocumentBytes` pass in both directions, and one byte more
  // is refused in both.
  ASSERT_TRUE(write_document_bytes(env, dir / "at.json", at_limit));
  auto read_back = read_document_bytes(env, dir / "at.json");
  ASSERT_TRUE(read_back) << read_back.error();
  EXPECT_EQ(read_back->size(), kMaxDocumentBytes);

  auto refused = write_document_bytes(env, dir / "past.json", past_limit);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "frame exceeds 1 MiB");
  // Neither the target nor a `.pending` file beside it may remain: the refusal comes without
  // leaving anything on disk.
  EXPECT_FALSE(std::filesystem::exists(dir / "past.json"));
  EXPECT_FALSE(std::filesystem::exists(dir / "past.json.pending"));

  { std::ofstream(dir / "big.json", std::ios::binary) << past_limit; }
  // This file was made with a plain stream because the writer refuses such a size. The reader
  // needs its own limit, since others write into the folder too.
  auto too_big = read_document_bytes(env, dir / "big.json");
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error(), "frame exceeds 1 MiB");
}

// One area read into again and again, the documents crossing the sizes at which it grows and
// shrinking again: each read gives exactly the file's bytes.
TEST(DocumentBytes, AReusedAreaHoldsEachDocumentWhole) {
  test_support::TempDir dir;
  auto& env = tide_link::posix_env();
  // Steps around 16 KiB on both sides and drops from large to small, as from 16385 to 3 and from
  // 100000 to 20, where bytes of the previous document could remain in the area.
  const std::size_t sizes[] = {0,       10, 16 * 1024 - 1,     16 * 1024, 16 * 1024 + 1, 3,
                               100'000, 20, kMaxDocumentBytes, 1'000,     5 * 4096};
  std::string area;
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    std::string bytes(size, ' ');
    // The pattern depends on the size, so leftovers show: the document of 16385 bytes begins with
    // `f`, the next one, of 3 bytes, with `d`.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + size) % 26);
    { std::ofstream(dir / "doc.json", std::ios::binary) << bytes; }
    auto read = read_document_into(env, dir / "doc.json", area);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(*read, size);
    // Only the first `*read` bytes belong to the document; the area may be longer. Comparing
    // inside `EXPECT_TRUE` keeps a failure from printing up to a mebibyte.
    EXPECT_TRUE(std::string_view(area.data(), *read) == bytes);
  }
}

TEST(DocumentBytes, ReadErrorsNameThePathOnlyForOpening) {
  test_support::TempDir dir;
  FaultEnv env;
  const auto missing = dir / "missing.json";
  auto not_there = read_document_bytes(env, missing);
  ASSERT_FALSE(not_there);
  EXPECT_EQ(not_there.error(), missing.string() + ": " + tide_link::os_error_text(ENOENT));
  EXPECT_EQ(env.calls(EnvCall::kOpen), 1u);  // never repeated

  { std::ofstream(dir / "doc.json") << "{}"; }
  // The open succeeds and only the read fails, so the expected error is the bare system text
  // without the path.
  env.inject({.call = EnvCall::kRead, .code = EIO});
  auto failed = read_document_bytes(env, dir / "doc.json");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), tide_link::os_error_text(EIO));
}

// The game writes the bridge folder: whatever it leaves under a document's name, a read neither
// waits on it nor takes anything but a regular file.
TEST(DocumentBytes, ReadsRefuseWhatIsNotARegularFileWithoutWaiting) {
  using test_support::HostileEntry;
  test_support::TempDir dir;
  struct Case {
    HostileEntry entry;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {HostileEntry::kFifo, "not a regular file"},
      {HostileEntry::kDeviceLink, "not a regular file"},
      {HostileEntry::kDirectory, tide_link::os_error_text(EISDIR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(test_support::hostile_entry_name(c.entry)));
    const auto path = dir / "snapshot.json";
    // All cases use the same name, so the entry of the case before has to go. `remove_all` accepts
    // a missing path and removes a link itself, not its target.
    std::filesystem::remove_all(path);
    test_support::plant_hostile_entry(c.entry, path, {});
    // A plain open of a FIFO for reading blocks until a writer comes; the limit turns such a hang
    // into a failure.
    test_support::run_within(std::chrono::seconds(5), "reading a planted entry", [&] {
      auto& env = tide_link::posix_env();
      auto read = read_document_bytes(env, path);
      // A read that wrongly succeeds yields "read", which equals none of the expected texts.
      EXPECT_EQ(read ? "read" : read.error(), path.string() + ": " + c.refusal);
    });
  }
}

// `persistent` makes the fault hit every rename instead of the first alone. `attempts` counts the
// renames, the first one included.
struct RetryCase {
  const char* name;
  int code;
  bool persistent;
  bool succeeds;
  std::size_t attempts;
};

TEST(DocumentBytes, RetriesOnlyPassingConflicts) {
  const std::vector<RetryCase> cases = {
      {"busy every time", EBUSY, true, false, 11},
      {"would block once", EAGAIN, false, true, 2},
      {"text file busy once", ETXTBSY, false, true, 2},
      {"no space: tried once", ENOSPC, true, false, 1},
      // Windows' access-denied, sharing and lock violation numbers mean EIO, EPIPE and EDOM here.
      {"I/O error: tried once", EIO, true, false, 1},
      {"code 32 (EPIPE): tried once", EPIPE, true, false, 1},
      {"code 33 (EDOM): tried once", EDOM, true, false, 1},
  };
  for (const auto& c : cases) {
    test_support::TempDir dir;
    FaultEnv env;
    env.set_sleep_mode(test_support::SleepMode::kVirtual);
    env.inject({.call = EnvCall::kRename, .code = c.code, .persistent = c.persistent});
    const auto target = dir / "session.json";
    auto written = write_document_bytes(env, target, "{}");
    EXPECT_EQ(written.ok(), c.succeeds) << c.name;
    EXPECT_EQ(env.calls(EnvCall::kRename), c.attempts) << c.name;
    const auto sleeps = env.sleeps();
    // Pauses lie between attempts, with none after the last: 11 attempts give 10 pauses, 200 ms of
    // virtual time.
    EXPECT_EQ(sleeps.size(), c.attempts - 1) << c.name;
    for (auto pause : sleeps) EXPECT_EQ(pause, std::chrono::milliseconds(20)) << c.name;
    if (c.succeeds) {
      EXPECT_EQ(file_text(target), "{}") << c.name;
    } else {
      // The text is the same after one attempt or eleven; it does not mention the retries.
      EXPECT_EQ(written.error(),
                target.string() + ": durable host store: " + tide_link::os_error_text(c.code))
          << c.name;
    }
  }
}

TEST(DocumentBytes, TargetWithoutFileNameIsTriedOnce) {
  FaultEnv env;
  env.set_sleep_mode(test_support::SleepMode::kVirtual);
  // The root has no file name to build the target from, and trying again cannot change that, so no
  // pause may be recorded.
  auto written = write_document_bytes(env, "/", "{}");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "/: atomic file needs a file name");
  EXPECT_TRUE(env.sleeps().empty());
}

}  // namespace
}  // namespace kestrune_file_bridge
