/*
 * Exercises BridgeClient through a fixture that already holds an open client, covering its lock,
 * capabilities, slot data check, pairing and item lookup. A test that needs to open a further
 * client first resets the fixture's one, because both would lock the same bridge directory.
 * Failures are compared by their exact text, so rewording an error message breaks these tests.
 */
#include "kestrune_file_bridge/bridge_client.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "tide_link/json/json_reader.h"

namespace kestrune_file_bridge::testing {
namespace {

using kestrune_client_core::EffectKind;
using tide_link::JsonObject;
using tide_link::JsonValue;

// The part up to the colon has the form acquire_role_lock gives for the role "client".
constexpr const char* kLockHeld =
    "another client owns this bridge: lock acquisition failed because the operation would block";

TEST_F(BridgeTest, SecondClientIsRefusedUntilTheFirstIsDropped) {
  EXPECT_TRUE(std::filesystem::is_directory(profile.bridge_dir));  // made by open
  auto second = BridgeClient::open(env, profile);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), kLockHeld);

  // The lock goes with the client object, so destroying it is all the third open needs.
  client.reset();
  auto third = BridgeClient::open(env, profile);
  EXPECT_TRUE(third) << third.error();
}

TEST_F(BridgeTest, OpenRefusesAnInvalidProfileBeforeLocking) {
  client.reset();
  // The fixture's own open has already taken a lock, so the counts start again here and the zero
  // below speaks for the refused open alone.
  env.faults.reset_counts();
  Profile invalid = profile;
  // One cleared field is enough, since validate_profile requires all four names to be nonempty.
  invalid.save.clear();
  auto opened = BridgeClient::open(env, invalid);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "game, save, contract and slot_name must be nonempty");
  EXPECT_EQ(env.faults.calls(test_support::EnvCall::kLock), 0u);
}

TEST_F(BridgeTest, CapabilitiesRefusedForDeathLinkOrAnUnappliedKindAndTheLockIsReleased) {
  // Adds a Repeatable item beside the fixture's Permanent item 17, so that the cases below can
  // leave out one kind at a time.
  profile.items[40] = ItemMapping{EffectKind::Repeatable, JsonValue(nullptr)};
  client.reset();
  struct Case {
    Capabilities capabilities;
    bool accepted;
  };
  // The third flag is death_link, the fourth covers Permanent items and the fifth Repeatable ones.
  // The second case shows that the first two flags may be off without a refusal.
  const std::vector<Case> cases = {
      {{true, true, false, true, true}, true},   {{false, false, false, true, true}, true},
      {{true, true, true, true, true}, false},    // death_link
      {{true, true, false, true, false}, false},  // item 40 is Repeatable
      {{true, true, false, false, true}, false},  // item 17 is Permanent
  };
  for (const auto& c : cases) {
    // set_capabilities takes the client by move, so each turn opens a new one. That open succeeds
    // only if the turn before released its lock, which is how the release is tested.
    auto opened = BridgeClient::open(env, profile);
    ASSERT_TRUE(opened) << opened.error();
    auto set = BridgeClient::set_capabilities(std::move(*opened), c.capabilities);
    EXPECT_EQ(set.ok(), c.accepted);
    if (set) {
      EXPECT_EQ(set->capabilities(), c.capabilities);
    } else {
      EXPECT_EQ(set.error(), "unsupported capability or profile effect mapping");
    }
    // Either way the client is gone by now and its lock with it.
  }
  // With no items mapped there is no effect kind to support, so even a client with every flag off
  // is accepted.
  profile.items.clear();
  auto opened = BridgeClient::open(env, profile);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(
      BridgeClient::set_capabilities(std::move(*opened), {false, false, false, false, false}));
}

TEST_F(BridgeTest, DefaultSlotDataCheck) {
  // The "other" member is in each object built here, so the accepted case also shows that extra
  // members do no harm.
  auto with = [](JsonValue version, JsonValue contract) {
    return JsonValue(JsonObject{{"bridge_version", std::move(version)},
                                {"bridge_contract", std::move(contract)},
                                {"other", JsonValue(5)}});
  };
  struct Case {
    const char* name;
    JsonValue slot_data;
    bool accepted;
  };
  // The version must be the integer 1: the fraction 1.0 and the string "1" are both refused. The
  // contract is compared with case, and values that are not objects fail with the same error as a
  // wrong member.
  const std::vector<Case> cases = {
      {"exact", with(JsonValue(1), JsonValue(profile.contract)), true},
      {"fraction", with(JsonValue(1.0), JsonValue(profile.contract)), false},
      {"string version", with(JsonValue("1"), JsonValue(profile.contract)), false},
      {"version 2", with(JsonValue(2), JsonValue(profile.contract)), false},
      {"contract case differs", with(JsonValue(1), JsonValue("ZOLVIN2-v0.9.1-vantle-pilot1")),
       false},
      {"no contract", JsonValue(JsonObject{{"bridge_version", JsonValue(1)}}), false},
      {"array", JsonValue(tide_link::JsonArray{JsonValue(1)}), false},
      {"null", JsonValue(nullptr), false},
  };
  for (const auto& c : cases) {
    auto checked = client->run_slot_data_validator(c.slot_data);
    EXPECT_EQ(checked.ok(), c.accepted) << c.name;
    if (!checked) {
      EXPECT_EQ(checked.error(), "APWorld slot_data must match bridge_version and bridge_contract")
          << c.name;
    }
    // A refused check stops pairing before anything is written.
    auto paired = client->pair_session({"Zolvin 2", "s", 0, 1}, c.slot_data);
    EXPECT_EQ(paired.ok(), c.accepted) << c.name;
  }
}

// The keys of a JSON object in document order.
std::vector<std::string> document_keys(const std::string& text) {
  // Text that does not parse, or is not an object, gives an empty list, so the caller's comparison
  // fails instead of a null pointer being followed.
  auto value = tide_link::json_read_buffered_document(text);
  std::vector<std::string> keys;
  if (!value || value->if_object() == nullptr) return keys;
  for (const auto& member : *value->if_object()) keys.push_back(member.key);
  return keys;
}

TEST_F(BridgeTest, SessionDocumentHoldsExactlyItsKeys) {
  auto paired = client->pair_session({"Zolvin 2", "seed-48213", 0, 3}, valid_slot_data());
  ASSERT_TRUE(paired) << paired.error();
  EXPECT_EQ(*paired, test_identity());
  const auto session_path = profile.bridge_dir / "session.json";
  const std::string text = read_text_file(session_path);
  // Slot data was passed to the pairing, yet its key is absent, because send_slot_data has not
  // been turned on yet.
  EXPECT_EQ(document_keys(text),
            (std::vector<std::string>{"version", "contract", "challenge", "identity"}));
  const std::string& challenge = client->session()->challenge;
  // Fixes the layout byte for byte, with two spaces per level and no newline at the end. The
  // challenge is new for each pairing, so it is taken from the client rather than written out.
  EXPECT_EQ(text,
            "{\n"
            "  \"version\": 1,\n"
            "  \"contract\": \"zolvin2-v0.9.1-vantle-pilot1\",\n"
            "  \"challenge\": \"" +
                challenge +
                "\",\n"
                "  \"identity\": {\n"
                "    \"game\": \"Zolvin 2\",\n"
                "    \"seed\": \"seed-48213\",\n"
                "    \"team\": 0,\n"
                "    \"slot\": 3,\n"
                "    \"save\": \"save-alpha\"\n"
                "  }\n"
                "}");

  // Pairing again with the flag on rewrites the same file, now with slot_data as its last key.
  client->send_slot_data = true;
  ASSERT_TRUE(client->pair_session({"Zolvin 2", "seed-48213", 0, 3}, valid_slot_data()));
  EXPECT_EQ(
      document_keys(read_text_file(session_path)),
      (std::vector<std::string>{"version", "contract", "challenge", "identity", "slot_data"}));
  EXPECT_EQ(client->session()->slot_data, valid_slot_data());
}

TEST_F(BridgeTest, EveryPairingMakesANewChallenge) {
  pair();
  const std::string first = client->session()->challenge;
  pair();
  const std::string second = client->session()->challenge;
  EXPECT_NE(first, second);
  // The file must carry the later challenge, so that what is on disk agrees with the session in
  // memory.
  EXPECT_NE(read_text_file(profile.bridge_dir / "session.json").find(second), std::string::npos);
}

TEST_F(BridgeTest, PairingRefusesAnotherGameOrAnEmptySeed) {
  // The first identity differs in its game, the second has the right game but no seed. Both come
  // with valid slot data, so the refusal can only be due to the identity.
  for (const auto& server : {kestrune_client_core::ServerSlotIdentity{"Zolvin 3", "s", 0, 1},
                             kestrune_client_core::ServerSlotIdentity{"Zolvin 2", "", 0, 1}}) {
    auto paired = client->pair_session(server, valid_slot_data());
    ASSERT_FALSE(paired);
    EXPECT_EQ(paired.error(), "session does not match configured game/save");
  }
  // A refused pairing leaves no trace, neither a session in memory nor a file on disk.
  EXPECT_FALSE(client->session().has_value());
  EXPECT_FALSE(std::filesystem::exists(profile.bridge_dir / "session.json"));
}

TEST_F(BridgeTest, FailedSessionWriteKeepsThePreviousPairing) {
  pair_with_fresh_game();
  const std::string first = client->session()->challenge;
  // Injected only after the first pairing, which has to store its own session.json. The path
  // filter keeps the fault away from renames of other files.
  env.faults.inject(
      {.call = test_support::EnvCall::kRename, .code = ENOSPC, .path_contains = "session.json"});
  auto paired = client->pair_session({"Zolvin 2", "seed-48213", 0, 3}, valid_slot_data());
  ASSERT_FALSE(paired);
  EXPECT_EQ(paired.error(), (profile.bridge_dir / "session.json").string() +
                                ": durable host store: " + tide_link::os_error_text(ENOSPC));
  // The session in memory must not move ahead of the file: had the new challenge been adopted
  // despite the failed store, the game's answer to the old one would no longer match.
  EXPECT_EQ(client->session()->challenge, first);
  // The game still answers the old challenge, and that keeps counting.
  ASSERT_TRUE(game->tick());
  EXPECT_TRUE(client->poll_snapshot());
}

TEST_F(BridgeTest, ItemMappingLookup) {
  auto found = client->lookup_item_mapping(17);
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(*found, profile.items.at(17));
  // The lookup hands out a copy, so changing it must not reach the client's own profile.
  found->payload = JsonValue("changed");
  EXPECT_EQ(client->profile().items.at(17), profile.items.at(17));

  // An id of -3 could not be in a profile that passed validate_profile, yet it gets the same error
  // as the unlisted 999.
  for (std::int64_t id : {std::int64_t{999}, std::int64_t{-3}}) {
    auto missing = client->lookup_item_mapping(id);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "unknown AP item " + std::to_string(id) + "; update agreed contract");
  }
}

}  // namespace
}  // namespace kestrune_file_bridge::testing
