/*
 * Exercises HostStore through its life: bind takes a lock file beside the journal, loads the
 * journal or creates an empty one, and ties the store to one session; checkpoint and persist then
 * rewrite the journal. Expected files are built as exact JSON text by the helpers and compared
 * byte for byte, while FaultEnv counts calls and injects errors. The tests hold the store to two
 * rules. A refused or failed operation leaves the journal and the snapshot in memory as they were,
 * and the lock is held from a successful bind until the store or its process ends.
 */
#include "kestrune_client_core/host_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fault_env/fault_env.h"
#include "fault_env/temp_dir.h"
#include "kestrune_client_core/delivery_json.h"
#include "tide_link/env/file_io.h"

namespace kestrune_client_core {
namespace {

namespace fs = std::filesystem;
using test_support::EnvCall;
using test_support::FaultEnv;
using test_support::TempDir;

const SessionIdentity kIdentity{"Zolvin 2", "S3ED", 0, 7, "save-1"};
// The written form of kIdentity. The two must be changed together, and the key order matters
// because journals are compared as text.
constexpr std::string_view kIdentityJson =
    R"({"game":"Zolvin 2","seed":"S3ED","team":0,"slot":7,"save":"save-1"})";
constexpr std::string_view kWouldBlock =
    "lock acquisition failed because the operation would block";

std::string read_back(const fs::path& path) {
  auto content = tide_link::read_file(tide_link::posix_env(), path);
  return content ? *content : "<missing: " + content.error().text() + ">";
}

void put(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Pastes its arguments in as raw JSON, so a test can supply another version or a foreign identity.
// Several records must already be joined by commas. With an empty first argument it gives the
// journal a first bind writes, with "records":[].
std::string journal_text(std::string_view records, std::string_view identity = kIdentityJson,
                         std::string_view version = "1") {
  return R"({"version":)" + std::string(version) + R"(,"snapshot":{"identity":)" +
         std::string(identity) + R"(,"records":[)" + std::string(records) + "]}}";
}

// The state is raw JSON and carries its own quotes, since it may be a plain string such as
// "Pending" or an object such as {"Uncertain":"started"}. The default payload and the kind match
// what record() builds, so the two helpers describe the same effect.
std::string record_json(std::string_view id, std::string_view state = R"("Pending")",
                        std::string_view payload = R"({"item":1})") {
  return R"({"effect":{"id":")" + std::string(id) + R"(","kind":"Permanent","payload":)" +
         std::string(payload) + R"(},"state":)" + std::string(state) + "}";
}

DeliveryRecord record(std::string id, DeliveryState state) {
  return DeliveryRecord{
      Effect{std::move(id), EffectKind::Permanent, tide_link::JsonObject{{"item", 1}}},
      std::move(state)};
}

// Sleeping is left out of the sum, because the tests use a total of zero to show that no file was
// touched.
std::size_t total_calls(const FaultEnv& env) {
  std::size_t total = 0;
  for (std::size_t kind = 0; kind < test_support::kEnvCallKinds; ++kind) {
    if (static_cast<EnvCall>(kind) != EnvCall::kSleep)
      total += env.calls(static_cast<EnvCall>(kind));
  }
  return total;
}

// The "run" folder does not exist when a test starts. A test that does not call write_journal or
// make the folder itself therefore also relies on bind to create it.
class HostStoreTest : public ::testing::Test {
 protected:
  fs::path journal() const { return dir_ / "run" / "journal.json"; }
  fs::path lock_file() const { return dir_ / "run" / "journal.json.lock"; }
  void write_journal(const std::string& text) {
    fs::create_directories(journal().parent_path());
    put(journal(), text);
  }

  TempDir dir_;
  FaultEnv env_;
};

TEST_F(HostStoreTest, FirstBindCreatesTheDirectoryLockAndAnEmptyJournal) {
  HostStore store(journal(), env_);
  EXPECT_FALSE(store.is_bound());
  EXPECT_EQ(total_calls(env_), 0u) << "creating a store touches no file";

  auto bound = store.bind(kIdentity);
  ASSERT_TRUE(bound) << bound.error();
  EXPECT_EQ(*bound, (HostSnapshot{kIdentity, {}}));
  EXPECT_EQ(read_back(journal()), journal_text(""));
  EXPECT_TRUE(fs::exists(lock_file()));
  EXPECT_EQ(store.journal_path(), journal());
}

TEST_F(HostStoreTest, LaterBindsCompareTheIdentityAndTouchNoFile) {
  HostStore store(journal(), env_);
  ASSERT_TRUE(store.bind(kIdentity));
  // Drops the calls made by the first bind, so the zero checked below belongs to the two later
  // binds, the matching one and the refused one. A mismatch in the save name alone is enough for
  // refusal, and the store stays bound to its first session.
  env_.reset_counts();

  auto again = store.bind(kIdentity);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, (HostSnapshot{kIdentity, {}}));
  SessionIdentity other = kIdentity;
  other.save = "save-2";
  auto refused = store.bind(other);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "journal session identity mismatch");
  EXPECT_EQ(total_calls(env_), 0u);
  EXPECT_EQ(store.snapshot()->identity, kIdentity);
}

TEST_F(HostStoreTest, ExistingJournalIsLoadedNormalisedWithoutRewriting) {
  // The ids stand in the order 2, 1, 2, and the two records with id 2 are identical. Loading must
  // sort them and fold the repeat, giving 1 and 2, while the file keeps all three entries until a
  // checkpoint rewrites it.
  const std::string text =
      journal_text(record_json("received:00000000000000000002", R"({"Uncertain":"started"})") +
                   "," + record_json("received:00000000000000000001", R"("Completed")") + "," +
                   record_json("received:00000000000000000002", R"({"Uncertain":"started"})"));
  write_journal(text);
  HostStore store(journal(), env_);
  auto bound = store.bind(kIdentity);
  ASSERT_TRUE(bound) << bound.error();
  ASSERT_EQ(bound->records.size(), 2u);
  EXPECT_EQ(bound->records[0], record("received:00000000000000000001", DeliveryState::completed()));
  EXPECT_EQ(bound->records[1],
            record("received:00000000000000000002", DeliveryState::uncertain("started")));
  EXPECT_EQ(read_back(journal()), text);
  EXPECT_EQ(env_.calls(EnvCall::kRename), 0u);

  // The next checkpoint writes the records once each, in ascending order.
  ASSERT_TRUE(store.checkpoint(
      kIdentity, record("received:00000000000000000002", DeliveryState::completed())));
  EXPECT_EQ(read_back(journal()),
            journal_text(record_json("received:00000000000000000001", R"("Completed")") + "," +
                         record_json("received:00000000000000000002", R"("Completed")")));
}

TEST_F(HostStoreTest, JournalsThatCannotBeBoundAreRefusedWithTheirTexts) {
  // The five levels are the envelope, the snapshot, the records array, the record and the effect.
  // 5 + 122 = 127 nested levels still load, and 5 + 123 = 128 meet the recursion limit.
  std::string deep_payload_127(122, '[');  // 5 levels of envelope and record above the payload
  deep_payload_127 += std::string(122, ']');
  std::string deep_payload_128(123, '[');
  deep_payload_128 += std::string(123, ']');
  struct Case {
    std::string text;
    std::string error;  // empty: binds
  };
  const std::string invalid = "invalid journal " + journal().string() + ": ";
  // Whitespace after the journal is accepted, other trailing text is not. Unknown fields are
  // skipped, but a missing or repeated "version" is refused. Objects may also be given as arrays
  // of their fields in order, so [1,[identity,[]]] binds, while an extra element does not. A
  // repeated id is an error here because the states differ, unlike the identical repeat that
  // loads. "Rejected" as a bare string fails because that state must carry a value.
  const std::vector<Case> cases = {
      {journal_text("", kIdentityJson, "2"), "unsupported host journal version 2"},
      {journal_text("") + "x", invalid + "trailing characters at line 1 column "},
      {journal_text("") + " \n\t\r", ""},
      {"", invalid + "EOF while parsing a value"},
      {"{", invalid + "EOF while parsing an object"},
      {journal_text(record_json("a") + "," + record_json("a", R"("Completed")")),
       "invalid host journal: effect ID a reused with different content"},
      {journal_text("", R"({"game":"Zolvin 2","seed":"S3ED","team":0,"slot":7,"save":"other"})"),
       "invalid host journal: adapter session does not match host session"},
      {journal_text(record_json("a", R"("Pending")", deep_payload_127)), ""},
      {journal_text(record_json("a", R"("Pending")", deep_payload_128)),
       invalid + "recursion limit exceeded"},
      {R"({"snapshot":{"identity":)" + std::string(kIdentityJson) + R"(,"records":[]}})",
       invalid + "missing field `version`"},
      {R"({"version":1,"version":1,"snapshot":null})", invalid + "duplicate field `version`"},
      {R"([1,[)" + std::string(kIdentityJson) + R"(,[]],"extra"])", invalid + "trailing"},
      {R"([1,[)" + std::string(kIdentityJson) + R"(,[]]])", ""},
      {R"({"written_by":"a later client","version":1,"snapshot":{"identity":)" +
           std::string(kIdentityJson) + R"(,"records":[],"notes":{}}})",
       ""},
      {journal_text(record_json("a", R"("Rejected")")),
       invalid + "invalid type: unit variant, expected newtype variant"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 200));
    write_journal(c.text);
    // A new store for each case, destroyed at the end of the round. That frees the lock after a
    // case that binds, so the next round can take it.
    HostStore store(journal(), env_);
    auto bound = store.bind(kIdentity);
    if (c.error.empty()) {
      EXPECT_TRUE(bound) << bound.error();
      continue;
    }
    ASSERT_FALSE(bound);
    // Compares only the start of the message, so the table can leave out details such as the
    // column number.
    EXPECT_EQ(bound.error().substr(0, c.error.size()), c.error) << bound.error();
    EXPECT_FALSE(store.is_bound());
    EXPECT_EQ(read_back(journal()), c.text) << "a refused journal is left as it was";
    // The failed bind released the lock: a second store meets the same refusal, not the lock.
    HostStore next(journal(), env_);
    auto again = next.bind(kIdentity);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), bound.error());
  }
}

TEST_F(HostStoreTest, PathsWithoutAFileNameAreRefusedOnceTheirFolderIsMade) {
  // The parent of the first path is empty and that of the other two is "made". The name is checked
  // after the folder is made but before a lock file is opened, so "made" exists at the end and is
  // empty.
  for (const fs::path& path : {fs::path(""), dir_ / "made" / "..", dir_ / "made" / "."}) {
    SCOPED_TRACE(path.string());
    env_.reset_counts();
    HostStore store(path, env_);
    auto refused = store.bind(kIdentity);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "journal needs a file name");
    EXPECT_FALSE(store.is_bound());
    // The parent folder is made first; nothing else is touched.
    EXPECT_EQ(env_.calls(EnvCall::kCreateDirectories), 1u);
    EXPECT_EQ(total_calls(env_), 1u);
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "made"));
  EXPECT_TRUE(fs::is_empty(dir_ / "made"));
}

TEST_F(HostStoreTest, FileSystemFailuresDuringBindReleaseTheLock) {
  struct Case {
    test_support::Fault fault;
    std::string error;
  };
  const std::string lock_text = "cannot exclusively lock " + lock_file().string() + ": ";
  // bind opens more than one file, so path_contains picks the open that is to fail: the lock file
  // or the scratch file of the first journal. Failures to take the lock name the lock file, while
  // the others carry the general "durable host store" prefix.
  const std::vector<Case> cases = {
      {{.call = EnvCall::kCreateDirectories, .code = EACCES},
       "durable host store: " + tide_link::os_error_text(EACCES)},
      {{.call = EnvCall::kCanonical, .code = ENOENT},
       "durable host store: " + tide_link::os_error_text(ENOENT)},
      {{.call = EnvCall::kOpen, .code = EMFILE, .path_contains = ".lock"},
       "durable host store: " + tide_link::os_error_text(EMFILE)},
      {{.call = EnvCall::kLock, .code = ENOLCK},
       lock_text + "lock acquisition failed due to I/O error"},
      {{.call = EnvCall::kRead, .code = EIO},
       "durable host store: " + tide_link::os_error_text(EIO)},
      {{.call = EnvCall::kOpen, .code = EACCES, .path_contains = "journal.json.pending"},
       "durable host store: " + tide_link::os_error_text(EACCES)},
      {{.call = EnvCall::kRename, .code = EBUSY},
       "durable host store: " + tide_link::os_error_text(EBUSY)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // The retry at the end of each round leaves a journal behind. Without this removal the next
    // bind would load it instead of writing a first one, and the faults on the scratch file and
    // the rename would not be reached.
    fs::remove_all(dir_ / "run");
    // The read fault needs an existing journal to read. The other cases start without one.
    if (c.fault.call == EnvCall::kRead) write_journal(journal_text(""));
    env_.clear_faults();
    env_.inject(c.fault);
    HostStore store(journal(), env_);
    auto refused = store.bind(kIdentity);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), c.error);
    EXPECT_FALSE(store.is_bound());
    // Nothing is held: the same store starts over, and succeeds.
    auto retried = store.bind(kIdentity);
    EXPECT_TRUE(retried) << retried.error();
  }
}

TEST_F(HostStoreTest, SecondStoreOnTheSameJournalIsRefusedUntilTheFirstEnds) {
  fs::create_directories(lock_file().parent_path());
  // Gives the lock file some content beforehand, so the last check can show that neither taking
  // nor releasing the lock truncates, rewrites or deletes it.
  put(lock_file(), "lock files are never emptied");
  auto first = std::make_unique<HostStore>(journal());
  ASSERT_TRUE(first->bind(kIdentity));

  // The path is spelled with an extra "." but leads to the same file. The refusal must name the
  // lock file without the ".", which shows that both spellings meet at one lock.
  HostStore second(dir_ / "run" / "." / "journal.json");
  auto refused = second.bind(kIdentity);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "cannot exclusively lock " + lock_file().string() + ": " + std::string(kWouldBlock));
  EXPECT_FALSE(second.is_bound());

  // Destroying the store is what gives up the lock. The second store, refused before, can then
  // bind without being created anew.
  first.reset();
  auto later = second.bind(kIdentity);
  EXPECT_TRUE(later) << later.error();
  EXPECT_EQ(read_back(lock_file()), "lock files are never emptied");
}

// A child process holds the journal until told to end; the parent is refused meanwhile.
TEST_F(HostStoreTest, StoreInAnotherProcessHoldsTheLockUntilItEnds) {
  // The child reports through "ready" whether its bind worked, and waits on "release" until the
  // parent has seen its own refusal. This fixes the order of the two binds without relying on
  // timing.
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The store is created after the fork, so the lock is taken by the child alone. The child leaves
  // through _exit, which runs no destructors: the lock ends with the process, and the child does
  // not remove the temporary directory that the parent still uses.
  if (child == 0) {
    HostStore holder(journal());
    const char status = holder.bind(kIdentity) ? 'y' : 'n';
    (void)!::write(ready[1], &status, 1);
    char ignored;
    (void)!::read(release[0], &ignored, 1);
    ::_exit(0);
  }
  char status = 0;
  ASSERT_EQ(::read(ready[0], &status, 1), 1);
  ASSERT_EQ(status, 'y');

  HostStore store(journal());
  auto refused = store.bind(kIdentity);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "cannot exclusively lock " + lock_file().string() + ": " + std::string(kWouldBlock));

  ASSERT_EQ(::write(release[1], "x", 1), 1);
  int exit_status = 0;
  // The child must be gone before the retry, because its lock lasts until it exits. Binding
  // straight after the release byte would race with that exit.
  ASSERT_EQ(::waitpid(child, &exit_status, 0), child);
  auto later = store.bind(kIdentity);
  EXPECT_TRUE(later) << later.error();
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

TEST_F(HostStoreTest, CheckpointReplacesOrAddsOneRecordInIdOrder) {
  // Held by pointer so that the store can be destroyed in the middle of the test. Its lock would
  // otherwise refuse the fresh store on the same journal.
  auto owned = std::make_unique<HostStore>(journal(), env_);
  HostStore& store = *owned;
  ASSERT_TRUE(store.bind(kIdentity));
  // Checkpoints arrive as 3, 2, 1 and then 2 again. The first three each add a record and the last
  // replaces the state of 2, so three records remain, in the order 1, 2, 3. The zero-padded digits
  // make text order agree with numeric order.
  ASSERT_TRUE(store.checkpoint(kIdentity,
                               record("received:00000000000000000003", DeliveryState::pending())));
  ASSERT_TRUE(store.checkpoint(
      kIdentity, record("received:00000000000000000002", DeliveryState::uncertain("started"))));
  ASSERT_TRUE(store.checkpoint(kIdentity,
                               record("received:00000000000000000001", DeliveryState::pending())));
  ASSERT_TRUE(store.checkpoint(
      kIdentity, record("received:00000000000000000002", DeliveryState::completed())));
  EXPECT_EQ(read_back(journal()),
            journal_text(record_json("received:00000000000000000001") + "," +
                         record_json("received:00000000000000000002", R"("Completed")") + "," +
                         record_json("received:00000000000000000003")));
  EXPECT_EQ(store.snapshot()->records.size(), 3u);

  // A fresh store reads back exactly what was checkpointed.
  owned.reset();
  HostStore fresh(journal(), env_);
  auto reread = fresh.bind(kIdentity);
  ASSERT_TRUE(reread) << reread.error();
  EXPECT_EQ(reread->records[1],
            record("received:00000000000000000002", DeliveryState::completed()));
}

TEST_F(HostStoreTest, RefusedCheckpointsChangeNeitherFileNorMemory) {
  HostStore unbound(journal(), env_);
  EXPECT_EQ(unbound.checkpoint(kIdentity, record("a", DeliveryState::pending())).error(),
            "journal has not been bound to a session");
  EXPECT_EQ(unbound.persist(HostSnapshot{kIdentity, {}}).error(),
            "journal has not been bound to a session");

  // Binds while the unbound store on the same path is still alive, which works because a store
  // that has not been bound holds no lock.
  HostStore store(journal(), env_);
  ASSERT_TRUE(store.bind(kIdentity));
  ASSERT_TRUE(store.checkpoint(kIdentity, record("a", DeliveryState::pending())));
  const std::string before = read_back(journal());
  // A copy, not a reference, so a change to the store's own snapshot would show in the comparison
  // below.
  const HostSnapshot memory_before = *store.snapshot();

  SessionIdentity other = kIdentity;
  other.slot = 8;
  // A checkpoint may move a record to another state but may not alter its effect. Both variants
  // change the state in a permitted way and differ from the stored effect in one point: the
  // payload number 1.0 instead of 1, or the kind.
  DeliveryRecord float_payload = record("a", DeliveryState::completed());
  float_payload.effect.payload = tide_link::JsonObject{{"item", 1.0}};
  DeliveryRecord repeatable = record("a", DeliveryState::completed());
  repeatable.effect.kind = EffectKind::Repeatable;
  struct Case {
    std::string error;
    std::function<tide_link::Status<>()> run;
  };
  const std::vector<Case> cases = {
      {"checkpoint session identity mismatch",
       [&] { return store.checkpoint(other, record("a", DeliveryState::completed())); }},
      {"conflicting checkpoint effect a",
       [&] { return store.checkpoint(kIdentity, float_payload); }},
      {"conflicting checkpoint effect a", [&] { return store.checkpoint(kIdentity, repeatable); }},
      {"invalid host snapshot: adapter session does not match host session",
       [&] {
         return store.persist(HostSnapshot{other, {}});
       }},
      {"invalid host snapshot: effect ID b reused with different content",
       [&] {
         return store.persist(HostSnapshot{
             kIdentity,
             {record("b", DeliveryState::pending()), record("b", DeliveryState::completed())}});
       }},
  };
  for (const Case& c : cases) {
    env_.reset_counts();
    auto refused = c.run();
    ASSERT_FALSE(refused) << c.error;
    EXPECT_EQ(refused.error(), c.error);
    // No open means the refusal came before the scratch file was touched, so the unchanged journal
    // is not the result of a write that was undone.
    EXPECT_EQ(env_.calls(EnvCall::kOpen), 0u) << c.error;
    EXPECT_EQ(read_back(journal()), before);
    EXPECT_EQ(*store.snapshot(), memory_before);
  }
}

TEST_F(HostStoreTest, FailedWriteLeavesFileAndMemoryAsTheyWere) {
  HostStore store(journal(), env_);
  ASSERT_TRUE(store.bind(kIdentity));
  ASSERT_TRUE(store.checkpoint(kIdentity, record("a", DeliveryState::pending())));
  const std::string before = read_back(journal());
  const HostSnapshot memory_before = *store.snapshot();

  // These steps run up to and including the rename, so the old journal is still in place when one
  // fails. The directory sync is absent because by then the new file already has the journal's
  // name. Each round repeats the same change, since a failed one must leave the record pending in
  // memory too.
  for (EnvCall step :
       {EnvCall::kOpen, EnvCall::kWrite, EnvCall::kSync, EnvCall::kClose, EnvCall::kRename}) {
    SCOPED_TRACE(static_cast<int>(step));
    env_.inject({.call = step, .code = ENOSPC});
    auto failed = store.checkpoint(kIdentity, record("a", DeliveryState::uncertain("started")));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "durable host store: " + tide_link::os_error_text(ENOSPC));
    EXPECT_EQ(read_back(journal()), before);
    EXPECT_EQ(*store.snapshot(), memory_before);
  }
  // The same store accepts the same checkpoint once the faults are used up, with no new bind, and
  // only now does the state in memory change.
  ASSERT_TRUE(store.checkpoint(kIdentity, record("a", DeliveryState::uncertain("started"))));
  EXPECT_EQ(store.snapshot()->records[0].state, DeliveryState::uncertain("started"));
}

}  // namespace
}  // namespace kestrune_client_core
