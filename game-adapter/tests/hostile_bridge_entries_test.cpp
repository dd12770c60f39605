// Entries that the game, or anyone else who can write the run's folders, plants under the names
// the client uses. Every operation that touches such a name returns within its bound, leaves the
// file a link points at as it was (bytes and number of names), and fails, where it fails, with
// its exact text.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fault_env/hostile_entry.h"
#include "fault_env/temp_dir.h"
#include "fault_env/turn_taking_env.h"
#include "game_adapter/game_adapter.h"
#include "game_adapter/run_preparation.h"
#include "kestrune_client_core/host_store.h"
#include "kestrune_file_bridge/profile.h"
#include "simulated_game/simulated_game.h"
#include "support/run_dir.h"
#include "tide_link/env/os_error.h"
#include "zolvin_patch_fixture/valid_patch.h"

namespace game_adapter {
namespace {

namespace fs = std::filesystem;
using game_adapter_test::slot_data_for;
using game_adapter_test::valid_patch;
using kestrune_client_core::EffectOutcome;
using test_support::HostileEntry;
using tide_link::os_error_text;

constexpr const char* kEndpoint = "ws://localhost:38281";
constexpr const char* kSave = "save-brindle-1";

enum class Operation {
  kPrepareNewRun,      // prepare into a run directory that holds no run yet
  kPrepareAgain,       // prepare once more into a prepared run
  kOpenPreparedRun,    // verify the prepared run and open its bridge client
  kLoadProfile,        // load profile.json
  kPair,               // pair a session: session.json
  kPollSnapshot,       // read snapshot.json after pairing
  kDeliverUnanswered,  // deliver an effect that the game never acknowledges
  kDeliverAnswered,    // deliver an effect that the game acknowledges
  kBindJournal,        // bind the host store to a missing journal
};

struct Case {
  Operation operation;
  std::string entry;  // relative to the run directory
  HostileEntry kind;
  std::string expected;  // "ok", the error text or the outcome; "{run}" is the run directory
};

std::string replace_all(std::string text, std::string_view from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

std::string outcome_text(const EffectOutcome& outcome) {
  return outcome.kind() == EffectOutcome::Kind::Applied ? "ok" : debug_text(outcome);
}

class HostileBridgeEntryTest : public ::testing::Test {
 protected:
  void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.entry + " as " + std::string(test_support::hostile_entry_name(c.kind)) +
                   ", operation " + std::to_string(static_cast<int>(c.operation)));
      EXPECT_EQ(run_case(c), c.expected);
    }
  }

  // Runs one case in a fresh directory and returns what the operation gave.
  std::string run_case(const Case& c) {
    test_support::TempDir root;
    const fs::path run = root / "run";
    const fs::path archive = root / "original.apzol2";
    const fs::path victim = root / "outside" / "victim";
    fs::create_directories(root / "outside");
    if (c.kind != HostileEntry::kDanglingLink) game_adapter_test::write_file(victim, "precious");
    const test_support::FileState victim_before = test_support::file_state(victim);
    game_adapter_test::write_patch_archive(archive, valid_patch());
    test_support::TurnTakingEnv env;

    auto plant = [&] {
      const fs::path at = run / c.entry;
      fs::create_directories(at.parent_path());
      fs::remove(at);
      test_support::plant_hostile_entry(c.kind, at, victim);
    };
    auto prepare = [&]() -> std::optional<kestrune_file_bridge::Profile> {
      auto prepared = prepare_run(archive, run, kEndpoint, kSave, env);
      EXPECT_TRUE(prepared) << prepared.error();
      if (!prepared) return std::nullopt;
      return *prepared;
    };
    auto text_of = [](const auto& result) -> std::string {
      return result ? "ok" : std::string(result.error());
    };

    std::string result = "not run";
    test_support::run_within(std::chrono::seconds(10), "operation on a planted entry", [&] {
      if (c.operation == Operation::kPrepareNewRun) {
        plant();
        result = text_of(prepare_run(archive, run, kEndpoint, kSave, env));
        return;
      }
      if (c.operation == Operation::kBindJournal) {
        plant();
        kestrune_client_core::HostStore store(run / kJournalFileName, env);
        result = text_of(store.bind({"Zolvin 2", "ZV2-7741-HOLLOW", 0, 3, kSave}));
        return;
      }
      auto profile = prepare();
      if (!profile) return;
      if (c.operation == Operation::kPrepareAgain) {
        plant();
        result = text_of(prepare_run(archive, run, kEndpoint, kSave, env));
        return;
      }
      if (c.operation == Operation::kLoadProfile) {
        plant();
        result = text_of(kestrune_file_bridge::load_profile(env, run / kProfileFileName));
        return;
      }
      if (c.operation == Operation::kOpenPreparedRun) {
        plant();
        result = text_of(open_prepared_run(*profile, env));
        return;
      }
      auto adapter = open_prepared_run(*profile, env);
      ASSERT_TRUE(adapter) << adapter.error();
      if (c.operation == Operation::kPair) plant();
      auto paired = adapter->check_session_against_patch({"Zolvin 2", "ZV2-7741-HOLLOW", 0, 3},
                                                         slot_data_for(valid_patch()));
      if (c.operation == Operation::kPair) {
        result = text_of(paired);
        return;
      }
      ASSERT_TRUE(paired) << paired.error();
      if (c.operation == Operation::kPollSnapshot) {
        plant();
        result = text_of(adapter->client.poll_snapshot());
        return;
      }
      test_support::SimulatedGameOptions options;
      options.bridge_dir = profile->bridge_dir;
      options.save_dir = root / "saves";
      options.boot = "boot-1";
      options.capabilities.repeatable_effects = false;
      test_support::SimulatedGame game(tide_link::posix_env(), options);
      ASSERT_TRUE(game.tick());
      adapter->observe_game();  // the first heartbeat seen
      ASSERT_TRUE(game.tick());
      auto mapping = adapter->lookup_item_mapping({0, 1});
      ASSERT_TRUE(mapping && mapping->has_value());
      const kestrune_client_core::Effect effect{"received:00000000000000000000", (*mapping)->kind,
                                                (*mapping)->payload};
      plant();
      std::size_t ack_reads = 0;
      env.faults.set_call_hook([&](test_support::EnvCall call, const std::string& path) {
        if (call == test_support::EnvCall::kOpen && path.ends_with("/ack.json")) ++ack_reads;
      });
      if (c.operation == Operation::kDeliverAnswered) {
        env.on_sleep = [&] { ASSERT_TRUE(game.tick()); };
      }
      result = outcome_text(adapter->deliver_effect(*paired, effect));
      env.faults.set_call_hook({});
      env.on_sleep = {};
      // An unusable acknowledgement is read again, poll after poll, until the deadline.
      if (c.operation == Operation::kDeliverUnanswered) {
        EXPECT_GT(ack_reads, 100u);
      }
    });
    // A hard link that is still in place (a lock file is only opened, never replaced) is the
    // victim's one extra name; every other change would be the client's doing.
    test_support::FileState victim_expected = victim_before;
    if (c.kind == HostileEntry::kHardLinkOutside && fs::exists(run / c.entry)) {
      ++victim_expected.links;
    }
    EXPECT_EQ(test_support::file_state(victim), victim_expected);
    return replace_all(result, run.string(), "{run}");
  }
};

const std::string kNotRegular = "not a regular file";
const std::string kStore = "durable host store: ";

TEST_F(HostileBridgeEntryTest, DocumentsAreReadOnlyFromRegularFilesAndNeverWaitedOn) {
  // A link is read as the file it names; the victim's text is no document.
  struct Read {
    Operation operation;
    std::string entry;
    std::string prefix;  // before the refusal
    std::string link_outside;
  };
  const std::vector<Read> reads = {
      {Operation::kPollSnapshot, "bridge/snapshot.json", "{run}/bridge/snapshot.json: ",
       "{run}/bridge/snapshot.json: expected value at line 1 column 1"},
      {Operation::kPrepareAgain, "bridge/runtime-config.json", "{run}/bridge/runtime-config.json: ",
       "{run}/bridge/runtime-config.json: expected value at line 1 column 1"},
      {Operation::kOpenPreparedRun, "bridge/runtime-config.json",
       "{run}/bridge/runtime-config.json: ",
       "{run}/bridge/runtime-config.json: expected value at line 1 column 1"},
      {Operation::kLoadProfile, "profile.json",
       "{run}/profile.json: ", "{run}/profile.json: expected value at line 1 column 1"},
      {Operation::kBindJournal, "journal.json", kStore,
       "invalid journal {run}/journal.json: expected value at line 1 column 1"},
  };
  std::vector<Case> cases;
  for (const Read& r : reads) {
    cases.push_back({r.operation, r.entry, HostileEntry::kFifo, r.prefix + kNotRegular});
    cases.push_back({r.operation, r.entry, HostileEntry::kDeviceLink, r.prefix + kNotRegular});
    cases.push_back(
        {r.operation, r.entry, HostileEntry::kDirectory, r.prefix + os_error_text(EISDIR)});
    cases.push_back({r.operation, r.entry, HostileEntry::kLinkOutside, r.link_outside});
  }
  run_cases(cases);
}

TEST_F(HostileBridgeEntryTest, AnUnusableAcknowledgementIsWaitedForUntilTheDeadline) {
  const std::string timed_out =
      "Uncertain(\"command queued; durable acknowledgement timed out; explicit recovery "
      "required\")";
  std::vector<Case> cases;
  for (HostileEntry kind : {HostileEntry::kFifo, HostileEntry::kDeviceLink,
                            HostileEntry::kDirectory, HostileEntry::kLinkOutside}) {
    cases.push_back({Operation::kDeliverUnanswered, "bridge/ack.json", kind, timed_out});
  }
  run_cases(cases);
}

TEST_F(HostileBridgeEntryTest, WhatStandsAtAScratchNameIsRemovedNotWrittenThrough) {
  struct Scratch {
    Operation operation;
    std::string entry;
    std::string directory_refused;  // a directory that holds a file cannot be removed
  };
  const std::string not_empty = kStore + os_error_text(ENOTEMPTY);
  const std::vector<Scratch> scratches = {
      {Operation::kPrepareNewRun, "bridge/runtime-config.json.pending",
       "{run}/bridge/runtime-config.json: " + not_empty},
      {Operation::kPrepareNewRun, "profile.json.pending", "{run}/profile.json: " + not_empty},
      {Operation::kPair, "bridge/session.json.pending", "{run}/bridge/session.json: " + not_empty},
      {Operation::kDeliverAnswered, "bridge/command.json.pending",
       "Uncertain(\"command publication failed: {run}/bridge/command.json: " + not_empty + "\")"},
      {Operation::kBindJournal, "journal.json.pending", not_empty},
  };
  std::vector<Case> cases;
  for (const Scratch& s : scratches) {
    for (HostileEntry kind : {HostileEntry::kHardLinkOutside, HostileEntry::kLinkOutside,
                              HostileEntry::kDanglingLink, HostileEntry::kFifo}) {
      cases.push_back({s.operation, s.entry, kind, "ok"});
    }
    cases.push_back({s.operation, s.entry, HostileEntry::kDirectory, s.directory_refused});
  }
  run_cases(cases);
}

TEST_F(HostileBridgeEntryTest, LockFilesAreNeverMadeOrTakenThroughALink) {
  struct Lock {
    Operation operation;
    std::string entry;
    std::string prefix;
  };
  const std::vector<Lock> locks = {
      {Operation::kPrepareNewRun, "bridge/client.lock", ""},
      {Operation::kOpenPreparedRun, "bridge/client.lock", ""},
      {Operation::kBindJournal, "journal.json.lock", kStore},
  };
  const std::string link_refused = os_error_text(ELOOP);
  std::vector<Case> cases;
  for (const Lock& l : locks) {
    cases.push_back({l.operation, l.entry, HostileEntry::kFifo, l.prefix + kNotRegular});
    cases.push_back({l.operation, l.entry, HostileEntry::kDeviceLink, l.prefix + link_refused});
    cases.push_back(
        {l.operation, l.entry, HostileEntry::kDirectory, l.prefix + os_error_text(EISDIR)});
    cases.push_back({l.operation, l.entry, HostileEntry::kLinkOutside, l.prefix + link_refused});
    cases.push_back({l.operation, l.entry, HostileEntry::kDanglingLink, l.prefix + link_refused});
    // A second name of a file elsewhere is locked like the file, whose content is never touched.
    cases.push_back({l.operation, l.entry, HostileEntry::kHardLinkOutside, "ok"});
  }
  run_cases(cases);
}

}  // namespace
}  // namespace game_adapter
