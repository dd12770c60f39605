// Reading the patch out of its archive: the member's forms, the archive faults, the size limit
// and what may follow the JSON.
#include "game_adapter/patch_archive.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fault_env/fault_env.h"
#include "fault_env/hostile_entry.h"
#include "fault_env/temp_dir.h"
#include "game_adapter/run_preparation.h"
#include "zolvin_patch_fixture/valid_patch.h"
#include "zolvin_patch_fixture/zip_builder.h"

namespace game_adapter {
namespace {

using game_adapter_test::patch_archive_bytes;
using game_adapter_test::patch_text;
using game_adapter_test::valid_patch;
using game_adapter_test::zip64_archive;
using game_adapter_test::zip_archive;
using game_adapter_test::ZipEncryption;
using game_adapter_test::ZipMember;
using game_adapter_test::ZipMethod;

// GoogleTest builds a new fixture object for each test, so a test starts with its own temporary
// directory and sees no files from another.
class PatchArchiveTest : public ::testing::Test {
 protected:
  // The file name is the same on every call, so a new archive replaces the previous one and an
  // earlier returned path then leads to the new bytes. Read one archive before writing the next.
  std::filesystem::path write_archive(const std::string& bytes) {
    std::filesystem::path path = dir_ / "original.apzol2";
    // The stream is a temporary, destroyed at the end of this statement; that flushes and closes
    // the file before the path is handed to a reader. Binary mode keeps the archive bytes as they
    // are.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }

  test_support::TempDir dir_;
};

TEST_F(PatchArchiveTest, ReadsTheValidatedPatchFromEachMemberForm) {
  const std::string text = patch_text(valid_patch());
  struct Case {
    const char* name;
    std::string archive;
  };
  // The same patch text is wrapped in different ways, so one expected value serves the whole
  // table. The last entry puts spaces, tabs and line ends on both sides of the JSON, which the
  // reader must accept.
  const std::vector<Case> cases = {
      {"stored", zip_archive({{"patch.apzol2", text, ZipMethod::kStore}})},
      {"deflated", zip_archive({{"patch.apzol2", text, ZipMethod::kDeflate}})},
      {"zip64", zip64_archive("patch.apzol2", text)},
      {"among other members",
       zip_archive({{"readme.txt", "hello"}, {"patch.apzol2", text}, {"zolvin2.bin", "x"}})},
      {"whitespace around the JSON", zip_archive({{"patch.apzol2", " \r\n\t" + text + "\n \t\r"}})},
  };
  for (const Case& c : cases) {
    auto patch = read_patch_archive(write_archive(c.archive));
    ASSERT_TRUE(patch) << c.name << ": " << patch.error();
    EXPECT_EQ(*patch, valid_patch()) << c.name;
  }
  // Nothing was extracted beside the archive.
  std::vector<std::filesystem::path> entries;
  // The listing is taken after the whole table has run. Since write_archive reuses one name, a
  // single entry is expected, and a leftover from any of the cases would show up here.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    entries.push_back(entry.path().filename());
  }
  EXPECT_EQ(entries, std::vector<std::filesystem::path>{"original.apzol2"});
}

TEST_F(PatchArchiveTest, ArchiveFaultsGiveTheReadersTexts) {
  const std::string text = patch_text(valid_patch());
  // Storing the member without compression leaves its JSON readable inside the archive, which lets
  // the damage below be aimed at a known place.
  std::string good = zip_archive({{"patch.apzol2", text, ZipMethod::kStore}});
  std::string corrupted = good;
  // find returns the position of the opening quote, so adding 1 lands on the letter s. Changing
  // one byte in place keeps the lengths and offsets right and leaves the checksum as the thing
  // that fails.
  corrupted[corrupted.find("\"seed\"") + 1] = 'S';  // stored bytes no longer match their CRC
  const std::string encrypted = "unsupported Zip archive: encrypted members are not supported";
  struct Case {
    const char* name;
    std::string archive;
    std::string expected;
  };
  // The name cases show that the member must match exactly, in case and without a folder. The
  // archive cut in half loses the directory records that a ZIP keeps at its end, so it gets the
  // same text as a file that is no ZIP, not a checksum error.
  const std::vector<Case> cases = {
      {"member missing", zip_archive({{"patch.json", text}}),
       "specified file not found in archive"},
      {"member in a folder", zip_archive({{"out/patch.apzol2", text}}),
       "specified file not found in archive"},
      {"member name in another case", zip_archive({{"PATCH.APZOL2", text}}),
       "specified file not found in archive"},
      {"ZipCrypto member",
       zip_archive({{"patch.apzol2", text, ZipMethod::kDeflate, ZipEncryption::kZipCrypto}}),
       encrypted},
      {"AES member",
       zip_archive({{"patch.apzol2", text, ZipMethod::kDeflate, ZipEncryption::kAes256}}),
       encrypted},
      {"bzip2 member", zip_archive({{"patch.apzol2", text, ZipMethod::kBzip2}}),
       "unsupported Zip archive: compression method not supported"},
      {"not a ZIP", text, "invalid Zip archive: Not a zip archive"},
      {"empty file", "", "invalid Zip archive: Not a zip archive"},
      {"cut short", good.substr(0, good.size() / 2), "invalid Zip archive: Not a zip archive"},
      {"content damaged", corrupted, "invalid Zip archive: CRC error"},
  };
  for (const Case& c : cases) {
    auto patch = read_patch_archive(write_archive(c.archive));
    // A fatal check is needed because the next line reads the error, which exists only when the
    // read failed.
    ASSERT_FALSE(patch) << c.name;
    EXPECT_EQ(patch.error(), c.expected) << c.name;
  }
}

TEST_F(PatchArchiveTest, FileErrorsAreTheOperatingSystemsTexts) {
  auto missing = read_patch_archive(dir_ / "absent.apzol2");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  auto directory = read_patch_archive(dir_.path());
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error(), "Is a directory (os error 21)");
}

// On Linux ru_maxrss is in KiB and is a high-water mark for the process: it does not fall when
// memory is freed. A test must therefore compare two readings and not rely on one value.
long peak_memory_kib() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A file picked by mistake: prepare neither waits on it, nor takes it into memory whole, nor
// makes the run directory.
TEST_F(PatchArchiveTest, ChosenFilesThatAreNoArchiveAreRefusedWithoutWaitingOrFillingMemory) {
  const std::filesystem::path huge = dir_ / "huge.apzol2";  // 3 GiB, all of it a hole
  std::ofstream(huge).close();
  // Growing the file by resizing writes no data, so the test needs little disk space. The shift is
  // done in uintmax_t because 3 << 30 does not fit in a 32-bit int.
  std::filesystem::resize_file(huge, std::uintmax_t{3} << 30);
  const std::filesystem::path pipe = dir_ / "pipe.apzol2";
  // No process opens the other end of this pipe, so an ordinary blocking open for reading would
  // wait for a writer that does not come.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::filesystem::path pipe_link = dir_ / "pipe-link.apzol2";
  // The link shows that the file type is judged on the target and not on the link itself.
  std::filesystem::create_symlink(pipe, pipe_link);
  std::filesystem::create_directory(dir_ / "folder.apzol2");
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"huge sparse file", huge, "invalid Zip archive: Not a zip archive"},
      {"/dev/zero", "/dev/zero", "not a regular file"},
      {"FIFO", pipe, "not a regular file"},
      {"link to a FIFO", pipe_link, "not a regular file"},
      {"directory", dir_ / "folder.apzol2", "Is a directory (os error 21)"},
  };
  // Taken before the first case, so memory already used by earlier tests in this process does not
  // count against the limit below.
  const long peak_before = peak_memory_kib();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The time limit turns a read that hangs on the pipe, or runs on through the endless
    // /dev/zero, into a failure of the named case. The ASSERT inside the lambda returns from the
    // lambda alone.
    test_support::run_within(std::chrono::seconds(10), c.name, [&] {
      auto refused = prepare_run(c.path, dir_ / "run", "ws://localhost:38281", "save-1");
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error(), c.expected);
    });
    EXPECT_FALSE(std::filesystem::exists(dir_ / "run"));
  }
  // The limit is 256 * 1024 KiB, or 256 MiB, of growth over all the cases together. Loading the 3
  // GiB file whole would go far past it.
  EXPECT_LT(peak_memory_kib() - peak_before, 256 * 1024);
}

TEST_F(PatchArchiveTest, FailuresOfTheFileSystemArriveAsTheirOsErrors) {
  // The archive itself is valid, so a refusal below can come from nothing but the injected error.
  const auto path = write_archive(patch_archive_bytes(patch_text(valid_patch())));
  struct Case {
    test_support::EnvCall call;
    int code;
    const char* expected;
  };
  const Case cases[] = {
      {test_support::EnvCall::kOpen, EACCES, "Permission denied (os error 13)"},
      {test_support::EnvCall::kRead, EIO, "Input/output error (os error 5)"},
  };
  for (const Case& c : cases) {
    // A new environment for each case keeps the injected fault and the call counts from carrying
    // over into the next one.
    test_support::FaultEnv env;
    env.inject({.call = c.call, .code = c.code});
    auto patch = read_patch_archive(path, env);
    ASSERT_FALSE(patch) << c.expected;
    EXPECT_EQ(patch.error(), c.expected);
    // The archive is only read: nothing is written, renamed or created.
    EXPECT_EQ(env.calls(test_support::EnvCall::kWrite), 0u);
    EXPECT_EQ(env.calls(test_support::EnvCall::kRename), 0u);
    EXPECT_EQ(env.calls(test_support::EnvCall::kCreateDirectories), 0u);
  }
}

TEST_F(PatchArchiveTest, MemberOfExactlyOneMebibyteIsReadAndOneByteMoreIsNot) {
  const std::string text = patch_text(valid_patch());
  // This guards the unsigned subtraction on the next line: with a text longer than the limit it
  // would wrap round to a huge padding length.
  ASSERT_LT(text.size(), kPatchMemberLimit);
  // Trailing spaces are legal after JSON, so padding changes the size and nothing else. A text of
  // 1,000 bytes would get 1,047,576 spaces to reach 1,048,576.
  const std::string exact = text + std::string(kPatchMemberLimit - text.size(), ' ');
  // A long run of spaces deflates to very little, so the deflated case shows that the limit
  // applies to the unpacked size and not to the size in the archive.
  for (ZipMethod method : {ZipMethod::kStore, ZipMethod::kDeflate}) {
    auto patch = read_patch_archive(write_archive(zip_archive({{"patch.apzol2", exact, method}})));
    EXPECT_TRUE(patch) << patch.error();

    // One more space makes 1,048,577 bytes of JSON that is still valid, which leaves the size as
    // the sole reason for refusal.
    auto longer =
        read_patch_archive(write_archive(zip_archive({{"patch.apzol2", exact + " ", method}})));
    ASSERT_FALSE(longer);
    EXPECT_EQ(longer.error(), "patch.apzol2 exceeds 1 MiB");
  }
}

TEST_F(PatchArchiveTest, JsonAndRuleFailuresPassThrough) {
  tide_link::JsonValue bad_slot = valid_patch();
  // Slot 0 is an integer but below the lowest valid slot, so the patch parses and then fails a
  // rule.
  bad_slot.if_object()->insert_or_assign("slot", 0);
  struct Case {
    const char* name;
    std::string member;
    std::string expected;
  };
  // Columns count from 1 and name the first byte that does not belong: in {"seed":1} x the object
  // ends at column 10, the space is column 11 and x is column 12. An empty member stops at column
  // 0. An array parses but has no members, so the first required key is reported missing.
  const std::vector<Case> cases = {
      {"bytes after the JSON", "{\"seed\":1} x", "trailing characters at line 1 column 12"},
      {"two values", "{} {}", "trailing characters at line 1 column 4"},
      {"no JSON at all", "", "EOF while parsing a value at line 1 column 0"},
      {"a rule fails", patch_text(bad_slot), "invalid AP slot"},
      {"an array", "[]", "missing original .apzol2 field seed"},
  };
  for (const Case& c : cases) {
    auto patch = read_patch_archive(write_archive(patch_archive_bytes(c.member)));
    ASSERT_FALSE(patch) << c.name;
    EXPECT_EQ(patch.error(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace game_adapter
