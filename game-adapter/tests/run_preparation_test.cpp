// Run preparation: a new run, an unchanged run accepted again, a new endpoint, the runs it
// refuses and leaves as they were, the lock it shares with a running client, and failures
// before anything is written.
#include "game_adapter/run_preparation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fault_env/fault_env.h"
#include "fault_env/temp_dir.h"
#include "game_adapter/item_mappings.h"
#include "game_adapter/pinned_catalog.h"
#include "game_adapter/runtime_config.h"
#include "kestrune_file_bridge/bridge_client.h"
#include "kestrune_file_bridge/document_io.h"
#include "support/run_dir.h"
#include "zolvin_patch_fixture/valid_patch.h"

namespace game_adapter {
namespace {

using game_adapter_test::read_file;
using game_adapter_test::tree_contents;
using game_adapter_test::valid_patch;
using game_adapter_test::write_file;
using game_adapter_test::write_patch_archive;
using kestrune_file_bridge::Profile;
using test_support::EnvCall;
using tide_link::JsonObject;
using tide_link::JsonValue;

// The address is only stored and compared: preparation puts it in the profile, and the tests pass
// it again to stand for an unchanged endpoint.
constexpr const char* kEndpoint = "wss://archipelago.example:38281";
constexpr const char* kSave = "save-brindle-1";
// One message covers each way a complete run can disagree with the attempt, so the cases that
// expect it must each change a single thing.
constexpr const char* kDiffers =
    "selected patch/save/contract differs from existing run; state preserved";

class RunPreparationTest : public ::testing::Test {
 protected:
  // Every test starts with a readable archive of the valid patch but no run directory, which is
  // left for the preparation under test to create.
  void SetUp() override { write_patch_archive(archive_, valid_patch()); }

  tide_link::Result<Profile> prepare(const std::filesystem::path& run, std::string_view endpoint,
                                     std::string_view save = kSave) {
    return prepare_run(archive_, run, endpoint, save);
  }

  // Copies the valid patch, lets the caller change its top-level members and packs the result
  // beside the original, which stays as it was for the first preparation. Every call uses the same
  // file name, so a test should work with one changed archive at a time.
  std::filesystem::path archive_with(const std::function<void(JsonObject&)>& mutate) {
    JsonValue patch = valid_patch();
    mutate(*patch.if_object());
    const std::filesystem::path path = dir_ / "changed.apzol2";
    write_patch_archive(path, patch);
    return path;
  }

  // Must stay the first member: the two paths below are built from it, and members are initialised
  // in declaration order.
  test_support::TempDir dir_;
  const std::filesystem::path archive_ = dir_ / "original.apzol2";
  // Two levels deep with neither level present, so a successful preparation also shows that
  // missing parents are created.
  const std::filesystem::path run_ = dir_ / "runs" / "brindle";
};

TEST_F(RunPreparationTest, NewRunWritesConfigurationAndProfileOnTheCanonicalPath) {
  // The run directory is named through a link and does not exist yet.
  std::filesystem::create_directory(dir_ / "real");
  // The attempt goes through "link" while every expected path goes through "real", so a profile
  // that kept the path as given would fail the comparisons below.
  std::filesystem::create_directory_symlink(dir_ / "real", dir_ / "link");
  const std::filesystem::path canonical = dir_ / "real" / "runs" / "brindle";

  auto profile = prepare(dir_ / "link" / "runs" / "brindle", kEndpoint);
  ASSERT_TRUE(profile) << profile.error();

  EXPECT_EQ(profile->bridge_dir, canonical / "bridge");
  EXPECT_EQ(profile->journal_path, canonical / "journal.json");
  EXPECT_EQ(profile->endpoint, kEndpoint);
  EXPECT_EQ(profile->slot_name, "Brindle");
  EXPECT_EQ(profile->game, "Zolvin 2");
  EXPECT_EQ(profile->save, kSave);
  EXPECT_EQ(profile->contract, "zolvin2-v0.9.1-vantle-pilot1");
  EXPECT_EQ(profile->items.size(), 238u);
  // The count alone would accept wrong pairs, so the whole mapping is also compared with the one
  // built from the pinned catalog.
  EXPECT_EQ(profile->items, build_item_mappings(*load_pinned_catalog().find("items")));
  // Stops here on a wrong count, since the first and last entries are dereferenced next. A count
  // of 201 with ends 1 and 201 leaves no gap as long as the numbers are distinct.
  ASSERT_EQ(profile->locations.size(), 201u);
  EXPECT_EQ(*profile->locations.begin(), 1);
  EXPECT_EQ(*profile->locations.rbegin(), 201);
  EXPECT_EQ(profile->ack_timeout_ms, 2000u);
  EXPECT_EQ(profile->stale_after_ms, 1500u);

  // The files on disk are what a later start reads back.
  auto loaded =
      kestrune_file_bridge::load_profile(tide_link::posix_env(), canonical / "profile.json");
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, *profile);
  auto config = kestrune_file_bridge::read_json_document<RuntimeConfig>(
      tide_link::posix_env(), canonical / "bridge" / "runtime-config.json");
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(*config, pinned_runtime_config(valid_patch()));

  // The lock file outlives the preparation that took it, so its presence alone doesn't mean the
  // run is in use. The journal is not created here, and no pending file may remain once the
  // configuration has its final name.
  EXPECT_TRUE(std::filesystem::exists(canonical / "bridge" / "client.lock"));
  EXPECT_FALSE(std::filesystem::exists(canonical / "journal.json"));
  EXPECT_FALSE(std::filesystem::exists(canonical / "bridge" / "runtime-config.json.pending"));
}

TEST_F(RunPreparationTest, SamePreparationAgainIsAcceptedWithoutWriting) {
  ASSERT_TRUE(prepare(run_, kEndpoint));
  // Preparation makes no journal, so one is put in by hand to resemble a run that has been played.
  // It has to be there before the snapshot is taken.
  write_file(run_ / "journal.json", "{\"journal\":\"kept\"}");
  const auto before = tree_contents(run_);

  // The first preparation ran on the default environment, so the counters of this one see the
  // second attempt alone.
  test_support::FaultEnv env;
  auto again = prepare_run(archive_, run_, kEndpoint, kSave, env);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->endpoint, kEndpoint);
  // Equal contents would not reveal a file rewritten with the same bytes; the zero counts of
  // writes and renames do.
  EXPECT_EQ(env.calls(EnvCall::kWrite), 0u);
  EXPECT_EQ(env.calls(EnvCall::kRename), 0u);
  EXPECT_EQ(tree_contents(run_), before);
}

TEST_F(RunPreparationTest, NewEndpointRewritesOnlyTheProfile) {
  ASSERT_TRUE(prepare(run_, kEndpoint));
  write_file(run_ / "journal.json", "{\"journal\":\"kept\"}");
  // Not const, unlike the snapshots elsewhere, because the profile entry is removed from it before
  // the comparison.
  auto before = tree_contents(run_);

  test_support::FaultEnv env;
  auto moved = prepare_run(archive_, run_, "ws://localhost:38281", kSave, env);
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(moved->endpoint, "ws://localhost:38281");
  // A document reaches its final name through a rename, so a single rename means that one
  // document, the profile, was replaced.
  EXPECT_EQ(env.calls(EnvCall::kRename), 1u);

  auto after = tree_contents(run_);
  auto loaded = kestrune_file_bridge::load_profile(tide_link::posix_env(), run_ / "profile.json");
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, *moved);
  // The profile is the one file meant to change. Removing it from both snapshots lets a single
  // comparison cover everything else, including files that appeared or vanished.
  after.erase("profile.json");
  before.erase("profile.json");
  EXPECT_EQ(after, before);  // configuration and journal untouched
}

TEST_F(RunPreparationTest, ExistingRunOfAnotherPatchSaveOrPlaceIsRefusedAndKept) {
  struct Case {
    const char* name;
    // Prepares the refused attempt on a run prepared from the original archive at `run`.
    std::function<tide_link::Result<Profile>(const std::filesystem::path& run)> attempt;
  };
  const std::vector<Case> cases = {
      {"another save", [&](const auto& run) { return prepare(run, kEndpoint, "save-other"); }},
      {"another placement",
       [&](const auto& run) {
         // Both entries are copied before either is assigned. With references, the first
         // assignment would overwrite the reward that the second one still has to move.
         auto archive = archive_with([](JsonObject& patch) {
           // The first two placements swap their rewards: still a valid patch.
           JsonObject& items = *patch.find("items")->if_object();
           const auto first = *items.begin();
           const auto second = *std::next(items.begin());
           items.insert_or_assign(first.first, second.second);
           items.insert_or_assign(second.first, first.second);
         });
         return prepare_run(archive, run, kEndpoint, kSave);
       }},
      {"another classification",
       [&](const auto& run) {
         auto archive = archive_with([](JsonObject& patch) {
           JsonObject& classes = *patch.find("item_classifications")->if_object();
           // The key is copied out so that the assignment doesn't work on a reference into the
           // object it is changing.
           const std::string location = classes.begin()->first;
           classes.insert_or_assign(location, JsonValue(3));
         });
         return prepare_run(archive, run, kEndpoint, kSave);
       }},
      {"a directory moved since",
       [&](const auto& run) {
         // The stored profile holds absolute paths under the old directory, so the same archive,
         // save and endpoint no longer match once the run is found elsewhere. The directory is
         // renamed back before returning because the caller compares the tree at its first path.
         const std::filesystem::path moved = run.parent_path() / "moved";
         std::filesystem::rename(run, moved);
         auto result = prepare(moved, kEndpoint);
         std::filesystem::rename(moved, run);
         return result;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each case, so an attempt is never judged against a run that an earlier
    // case prepared or moved.
    test_support::TempDir runs;
    const std::filesystem::path run = runs / "run";
    ASSERT_TRUE(prepare(run, kEndpoint));
    write_file(run / "journal.json", "{\"journal\":\"kept\"}");
    const auto before = tree_contents(run);

    auto refused = c.attempt(run);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kDiffers);
    // The refusal message is not enough: the snapshot shows that neither the profile, the
    // configuration nor the journal was touched on the way to it.
    EXPECT_EQ(tree_contents(run), before);
  }
}

TEST_F(RunPreparationTest, IncompleteRunsAreLeftForRecovery) {
  const std::string orphaned = "existing journal has no configuration; preserve it for recovery";
  const std::string incomplete =
      "incomplete existing run configuration; preserve its state for recovery";
  struct Case {
    const char* name;
    std::vector<std::string> files;  // relative to the run directory
    std::string expected;
  };
  // With neither configuration nor profile, a journal is reported as orphaned. With just one of
  // those two the run is incomplete, whether or not a journal lies beside it.
  const std::vector<Case> cases = {
      {"journal only", {"journal.json"}, orphaned},
      {"configuration only", {"bridge/runtime-config.json"}, incomplete},
      {"configuration and journal", {"bridge/runtime-config.json", "journal.json"}, incomplete},
      {"profile only", {"profile.json"}, incomplete},
      {"profile and journal", {"profile.json", "journal.json"}, incomplete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir runs;
    const std::filesystem::path run = runs / "run";
    // The bridge directory is made up front because write_file does not create parents. An empty
    // directory doesn't show in the snapshot, so making it for all cases is harmless.
    std::filesystem::create_directories(run / "bridge");
    // Each file holds a small object that is neither a profile nor a configuration, so the
    // expected messages can only come from which files exist, not from what they contain.
    for (const std::string& file : c.files) write_file(run / file, "{\"kept\":\"" + file + "\"}");
    const auto before = tree_contents(run);

    auto refused = prepare(run, kEndpoint);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), c.expected);
    auto after = tree_contents(run);
    // Erasing a key that is absent does nothing, so this holds whether or not the attempt got as
    // far as creating the lock file.
    after.erase("bridge/client.lock");  // the lock file is the one thing that may appear
    EXPECT_EQ(after, before);
  }
}

TEST_F(RunPreparationTest, ExcludedWhileTheLockIsTaken) {
  auto prepared = prepare(run_, kEndpoint);
  ASSERT_TRUE(prepared) << prepared.error();
  {
    // The open client holds the lock until the end of this block. The block has to close before
    // the next attempt, which would otherwise be refused for the real holder and not for the
    // injected error.
    auto client = kestrune_file_bridge::BridgeClient::open(tide_link::posix_env(), *prepared);
    ASSERT_TRUE(client) << client.error();
    auto refused = prepare(run_, kEndpoint);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "another client owns this run: lock acquisition failed because the operation would "
              "block");
  }
  test_support::FaultEnv env;
  // A lock call that fails for another reason than a holder is refused as well: the message opens
  // the same way, and only its ending tells the two apart.
  env.inject({.call = EnvCall::kLock, .code = EIO});
  auto failed = prepare_run(archive_, run_, kEndpoint, kSave, env);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "another client owns this run: lock acquisition failed due to I/O error");

  // The lock is released whatever the outcome: preparation and a client may follow.
  EXPECT_TRUE(prepare(run_, kEndpoint));
  // The preparation on the line before has returned a profile, not a lock, so the client can take
  // the run at once.
  EXPECT_TRUE(kestrune_file_bridge::BridgeClient::open(tide_link::posix_env(), *prepared));
}

TEST_F(RunPreparationTest, ConfigurationTooLargeIsRefusedAtItsWrite) {
  // A patch member under 1 MiB whose configuration, with the catalog, is over it.
  auto archive = archive_with([](JsonObject& patch) {
    // 1 MiB is 1,048,576 bytes. The padding takes 1,000,000 of them, which leaves 48,576 for the
    // rest: enough for the patch, too little once the catalog is added.
    patch.insert_or_assign("padding", JsonValue(std::string(1'000'000, 'x')));
  });
  auto refused = prepare_run(archive, run_, kEndpoint, kSave);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "frame exceeds 1 MiB");
  EXPECT_TRUE(std::filesystem::exists(run_ / "bridge" / "client.lock"));
  // The exact map shows more than a missing configuration: no profile, journal or pending file was
  // left either, and the lock file is empty.
  EXPECT_EQ(tree_contents(run_), (std::map<std::string, std::string>{{"bridge/client.lock", ""}}));
}

TEST_F(RunPreparationTest, FailuresBeforeTheBridgeLeaveNothingBehind) {
  struct Case {
    const char* name;
    std::function<tide_link::Result<Profile>()> attempt;
    std::string expected;
    // Archive and patch are checked before the run directory is made. An empty save is noticed
    // only afterwards, so that case leaves the directory, but with nothing in it.
    bool run_dir_made;
  };
  const std::vector<Case> cases = {
      {"no archive", [&] { return prepare_run(dir_ / "absent.apzol2", run_, kEndpoint, kSave); },
       "No such file or directory (os error 2)", false},
      {"a patch that breaks a rule",
       [&] {
         auto archive = archive_with([](JsonObject& p) { p.insert_or_assign("slot", 0); });
         return prepare_run(archive, run_, kEndpoint, kSave);
       },
       "invalid AP slot", false},
      {"an empty save", [&] { return prepare(run_, kEndpoint, ""); },
       "game, save, contract and slot_name must be nonempty", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what an earlier case may have created, so the existence check below speaks for this
    // attempt alone.
    std::filesystem::remove_all(dir_ / "runs");
    auto refused = c.attempt();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), c.expected);
    EXPECT_EQ(std::filesystem::exists(run_), c.run_dir_made);
    if (c.run_dir_made) {
      EXPECT_TRUE(std::filesystem::is_empty(run_));
    }
  }
}

TEST_F(RunPreparationTest, RunDirectoryTheProfileCannotNameIsRefusedBeforeAnyWrite) {
  // Without this the configuration would be written and the profile refused after it, leaving an
  // incomplete run behind.
  const std::filesystem::path run = dir_ / "runs" / "br\xffndle";
  auto refused = prepare(run, kEndpoint);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "path contains invalid UTF-8 characters");
  // The directory itself has been made by then, but not even the bridge directory or the lock file
  // is in it.
  EXPECT_TRUE(std::filesystem::is_empty(run));
}

TEST_F(RunPreparationTest, AnEntryThatCannotBeLookedAtIsNotTakenForAbsent) {
  test_support::FaultEnv env;
  // The fault hits only the look at the journal. Treating it as "no journal" would let a new run
  // be written over state that exists but can't be examined.
  env.inject({.call = EnvCall::kMetadata, .code = EACCES, .path_contains = "journal.json"});
  auto refused = prepare_run(archive_, run_, kEndpoint, kSave, env);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            (run_ / "journal.json").string() + ": Permission denied (os error 13)");
  // The lock file is already there, so the existing entries are examined under the lock, and the
  // refusal comes before the configuration is written.
  EXPECT_EQ(tree_contents(run_), (std::map<std::string, std::string>{{"bridge/client.lock", ""}}));
}

TEST_F(RunPreparationTest, FailedProfileWriteOfANewRunLeavesItIncomplete) {
  test_support::FaultEnv env;
  // The path filter spares the configuration's rename, so the failure falls between the two
  // documents: the configuration is in place and the profile is not.
  env.inject(
      {.call = EnvCall::kRename, .code = EIO, .persistent = true, .path_contains = "profile.json"});
  auto failed = prepare_run(archive_, run_, kEndpoint, kSave, env);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), (run_ / "profile.json").string() +
                                ": durable host store: "
                                "Input/output error (os error 5)");
  EXPECT_TRUE(std::filesystem::exists(run_ / "bridge" / "runtime-config.json"));

  // This attempt has no injected fault, yet it is refused too: a half-written run is not completed
  // by preparing again but kept for recovery.
  auto again = prepare(run_, kEndpoint);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(),
            "incomplete existing run configuration; preserve its state for recovery");
}

}  // namespace
}  // namespace game_adapter
