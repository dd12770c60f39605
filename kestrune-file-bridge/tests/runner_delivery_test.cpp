// The runner's delivery run driving the bridge: journal, host store, bridge client and the
// simulated game, all through real files. The adapter here only forwards to the bridge client,
// as the game adapter does for supported rewards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bridge_fixture.h"
#include "kestrune_client_core/delivery_run.h"
#include "kestrune_client_core/host_store.h"
#include "kestrune_client_core/item_history.h"

namespace kestrune_file_bridge::testing {
namespace {

using namespace std::chrono_literals;
using kestrune_client_core::DeliveryJournal;
using kestrune_client_core::DeliveryState;
using kestrune_client_core::HostStore;

// Passes each call to one BridgeClient and holds it by reference, so the client must outlive the
// adapter. It keeps no state of its own, which leaves the client and the journal to decide what
// has been delivered.
class ForwardingAdapter final : public kestrune_client_core::GameAdapter {
 public:
  explicit ForwardingAdapter(BridgeClient& client) : client_(client) {}

  tide_link::Status<> check_slot_data_against_patch(const tide_link::JsonValue& data) override {
    return client_.run_slot_data_validator(data);
  }
  tide_link::Result<kestrune_client_core::SessionIdentity> check_session_against_patch(
      const kestrune_client_core::ServerSlotIdentity& server,
      const tide_link::JsonValue& slot_data) override {
    return client_.pair_session(server, slot_data);
  }
  tide_link::Result<std::optional<kestrune_client_core::ItemMapping>> lookup_item_mapping(
      const kestrune_client_core::HistoryItem& item) override {
    // A client error is passed on as an error, and a mapping is wrapped in a filled optional. The
    // empty optional that the return type allows is never produced here.
    auto mapping = client_.lookup_item_mapping(item.item_id);
    if (!mapping) return tide_link::Err(std::move(mapping).error());
    return std::optional<kestrune_client_core::ItemMapping>(std::move(*mapping));
  }
  tide_link::Result<bool> is_effect_applied(const kestrune_client_core::Effect& effect) override {
    return client_.is_effect_applied(effect);
  }
  kestrune_client_core::EffectOutcome deliver_effect(
      const kestrune_client_core::SessionIdentity& session,
      const kestrune_client_core::Effect& effect) override {
    return client_.deliver_effect(session, effect);
  }
  kestrune_client_core::GameObservation observe_game() override { return client_.observe_game(); }

 private:
  BridgeClient& client_;
};

// Item 17 comes twice, at indices 0 and 2. Effect keys are made from the index and not from the
// item id, so the two are separate deliveries and both must reach the game.
const std::vector<kestrune_client_core::HistoryItem> kHistory = {{0, 17}, {1, 23}, {2, 17}};

// Adds item 23 to the fixture's profile, so that with the fixture's own item 17 every id in
// kHistory has a mapping.
Profile runner_profile(const std::filesystem::path& dir) {
  Profile profile = test_profile(dir);
  profile.items[23] = ItemMapping{
      kestrune_client_core::EffectKind::Permanent,
      tide_link::JsonValue(tide_link::JsonObject{{"item", tide_link::JsonValue(23)},
                                                 {"supported", tide_link::JsonValue(true)}})};
  return profile;
}

// Pairs through the adapter, binds the store and enters the history into the journal.
DeliveryJournal bind_and_enqueue(ForwardingAdapter& adapter, HostStore& store) {
  // The order is fixed by what each step yields: pairing gives the identity, binding the store to
  // it gives the stored journal, and reconciling turns that into the journal to work on. EXPECT is
  // used because gtest's ASSERT macros need a function that returns void.
  auto identity =
      adapter.check_session_against_patch({"Zolvin 2", "seed-48213", 0, 3}, valid_slot_data());
  EXPECT_TRUE(identity) << identity.error();
  auto bound = store.bind(*identity);
  EXPECT_TRUE(bound) << bound.error();
  auto journal = kestrune_client_core::reconcile_snapshot(*identity, *bound);
  EXPECT_TRUE(journal);
  // After a restart this meets records already in the journal. It must leave their state as it is,
  // since the kill test then expects the first record to be Uncertain still.
  auto entered = kestrune_client_core::enqueue_history(*journal, adapter, kHistory);
  EXPECT_TRUE(entered) << entered.error();
  return std::move(*journal);
}

// Asks the game's save files and not the journal, so it shows what the game really did. The save
// name must match the one in the fixture's profile.
std::uint64_t applied_count(const std::filesystem::path& saves, std::uint64_t index) {
  return test_support::SimulatedGame::applied_count(
      saves, "save-alpha", kestrune_client_core::received_effect_key(index));
}

bool all_completed(const DeliveryJournal& journal) {
  for (const auto& [id, record] : journal.records) {
    if (!(record.state == DeliveryState::completed())) return false;
  }
  // An empty journal counts as not completed; otherwise a test in which nothing was entered would
  // pass at once.
  return !journal.records.empty();
}

// Runs delivery runs, as the runner's steps would, until every record is Completed.
bool deliver_until_completed(DeliveryJournal& journal, ForwardingAdapter& adapter, HostStore& store,
                             std::chrono::milliseconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // A run that leaves records unfinished is no failure and is tried again after a short pause.
    // An error from the run itself ends the loop at once.
    auto run = kestrune_client_core::run_deliveries(journal, adapter, store);
    if (!run) return false;
    if (all_completed(journal)) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// Starts the simulated game as a separate process and returns its pid. The caller has to end it
// with stop(), since nothing here ends it otherwise. extra adds one more option, or none when
// null.
pid_t start_fake_game(const Profile& profile, const std::filesystem::path& saves,
                      const char* extra = nullptr) {
  const pid_t pid = fork();
  if (pid == 0) {
    // argv holds pointers into these strings, so they need names that live until execv.
    const std::string program = KESTRUNE_FAKE_GAME_PATH;
    const std::string bridge = profile.bridge_dir.string();
    const std::string save_dir = saves.string();
    std::vector<const char*> argv = {
        program.c_str(), "--bridge", bridge.c_str(), "--saves", save_dir.c_str(), "--tick-ms", "2"};
    if (extra != nullptr) argv.push_back(extra);
    argv.push_back(nullptr);
    execv(program.c_str(), const_cast<char* const*>(argv.data()));
    // Reached just when execv fails. The child must leave here, or it would return into the test
    // and run it a second time.
    _exit(127);
  }
  return pid;
}

// SIGKILL gives the process no chance to tidy up, which makes it fit to stand for a crash. The
// wait reaps the child, and after it the process can no longer write any file.
void stop(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

TEST(RunnerDelivery, HistoryReachesTheGameExactlyOnce) {
  test_support::TempDir dir;
  const Profile profile = runner_profile(dir.path());
  const auto saves = dir / "saves";
  const pid_t game = start_fake_game(profile, saves);
  auto opened = BridgeClient::open(tide_link::posix_env(), profile);
  ASSERT_TRUE(opened) << opened.error();
  ForwardingAdapter adapter(*opened);
  HostStore store(profile.journal_path);
  DeliveryJournal journal = bind_and_enqueue(adapter, store);
  // Three records for two distinct item ids: the repeated item was not merged.
  ASSERT_EQ(journal.records.size(), 3u);
  // Completed records show the client's view; the counts on the next line show that the game
  // applied each effect once and no more.
  EXPECT_TRUE(deliver_until_completed(journal, adapter, store));
  for (std::uint64_t index : {0u, 1u, 2u}) EXPECT_EQ(applied_count(saves, index), 1u) << index;
  // A further run finds everything held and delivers nothing.
  auto again = kestrune_client_core::run_deliveries(journal, adapter, store);
  ASSERT_TRUE(again);
  EXPECT_TRUE(all_completed(journal));
  for (std::uint64_t index : {0u, 1u, 2u}) EXPECT_EQ(applied_count(saves, index), 1u) << index;
  stop(game);
}

TEST(RunnerDelivery, ClientKilledAfterTheGameAppliedCompletesWithoutASecondDelivery) {
  test_support::TempDir dir;
  Profile profile = runner_profile(dir.path());
  profile.ack_timeout_ms = 30000;  // still waiting for the acknowledgement when killed
  const auto saves = dir / "saves";
  const pid_t game = start_fake_game(profile, saves, "--no-ack");

  // The first client runs in its own process so that it can be killed in the middle of a delivery,
  // with no destructor or later checkpoint running.
  const pid_t first_client = fork();
  if (first_client == 0) {
    auto opened = BridgeClient::open(tide_link::posix_env(), profile);
    if (!opened) _exit(2);
    ForwardingAdapter adapter(*opened);
    HostStore store(profile.journal_path);
    DeliveryJournal journal = bind_and_enqueue(adapter, store);
    // With no acknowledgement coming and a wait of 30 seconds, the child is expected to be inside
    // this call when it is killed.
    deliver_until_completed(journal, adapter, store);
    _exit(0);
  }
  ASSERT_GT(first_client, 0);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // The save is how the parent learns that the effect was applied. The limit of 20 seconds lies
  // below the client's 30 second wait, so the client has not given up by then.
  while (applied_count(saves, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(applied_count(saves, 0), 1u);
  // Must come after the count has reached 1: a kill before that could hit a moment when the game
  // had applied nothing, which is a different case. stop() also waits, so the journal has no other
  // writer when it is opened again below.
  stop(first_client);

  // On disk the first record is Uncertain: the write-ahead checkpoint, no outcome after it.
  // The game still never acknowledges: a short wait keeps the other records' timeouts quick.
  profile.ack_timeout_ms = 50;
  auto opened = BridgeClient::open(tide_link::posix_env(), profile);
  ASSERT_TRUE(opened) << opened.error();
  ForwardingAdapter adapter(*opened);
  HostStore store(profile.journal_path);
  DeliveryJournal journal = bind_and_enqueue(adapter, store);
  // Entering the history again has not reset this record: it still carries the write-ahead reason
  // stored before the kill.
  const auto& first = journal.records.at(kestrune_client_core::received_effect_key(0));
  EXPECT_EQ(first.state,
            DeliveryState::uncertain(std::string(kestrune_client_core::kWriteAheadReason)));

  // The restarted client waits for a fresh heartbeat, finds the receipt and records Completed,
  // without a second application.
  const auto wait_until = std::chrono::steady_clock::now() + 20s;
  // Waits for the first record alone, as that is the one the kill caught. It is looked up by key
  // on each turn, so the loop does not rely on records staying in place while runs change the
  // journal.
  while (!(journal.records.at(kestrune_client_core::received_effect_key(0)).state ==
           DeliveryState::completed()) &&
         std::chrono::steady_clock::now() < wait_until) {
    ASSERT_TRUE(kestrune_client_core::run_deliveries(journal, adapter, store));
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(journal.records.at(kestrune_client_core::received_effect_key(0)).state,
            DeliveryState::completed());
  // Completed must have come from the receipt the game already held. A second delivery that the
  // game carried out would make this 2.
  EXPECT_EQ(applied_count(saves, 0), 1u);
  stop(game);
}

}  // namespace
}  // namespace kestrune_file_bridge::testing
