// Opening a prepared run: a run as preparation left it opens with the bridge set up for this
// pilot, and a configuration or profile that strays from the pinned contract does not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game_adapter/game_adapter.h"
#include "game_adapter/pinned_catalog.h"
#include "game_adapter/runtime_config.h"
#include "game_adapter/slot_data_checks.h"
#include "kestrune_file_bridge/bridge_client.h"
#include "kestrune_file_bridge/document_io.h"
#include "support/prepared_run_fixture.h"

namespace game_adapter {
namespace {

using game_adapter_test::read_file;
using game_adapter_test::valid_patch;
using game_adapter_test::write_file;
using kestrune_client_core::EffectKind;
using kestrune_file_bridge::BridgeClient;
using kestrune_file_bridge::Profile;
using tide_link::JsonObject;
using tide_link::JsonValue;

class OpenPreparedRunTest : public game_adapter_test::PreparedRunTest {
 protected:
  // Writes through the bridge's own document writer, so a case that is refused afterwards fails
  // for its values and not for malformed JSON.
  void write_config(const RuntimeConfig& config) {
    auto written =
        kestrune_file_bridge::write_json_document(tide_link::posix_env(), config_path(), config);
    ASSERT_TRUE(written) << written.error();
  }

  // The lock is free again: a client can take it.
  void expect_lock_free() {
    // The opened client is a temporary that dies with this statement, so the probe gives the lock
    // back at once. Calling this while an adapter for the same run is alive would fail.
    EXPECT_TRUE(BridgeClient::open(tide_link::posix_env(), profile)) << "client.lock still held";
  }
};

TEST_F(OpenPreparedRunTest, OpensTheRunWithThePilotsBridgeSettings) {
  {
    auto adapter = open_prepared_run(profile);
    ASSERT_TRUE(adapter) << adapter.error();
    EXPECT_EQ(adapter->config, pinned_runtime_config(valid_patch()));
    EXPECT_EQ(adapter->client.profile(), profile);
    kestrune_file_bridge::Capabilities expected;
    // The one capability set here by hand; the others must still have their default values for the
    // comparison to hold.
    expected.repeatable_effects = false;
    EXPECT_EQ(adapter->client.capabilities(), expected);
    EXPECT_TRUE(adapter->client.send_slot_data);
    // Compares function addresses: the client must call this very validator, not merely some
    // function that gives the same answers.
    EXPECT_EQ(adapter->client.slot_data_validator, &validate_slot_data);

    // The adapter holds the run's lock for its life.
    auto second = BridgeClient::open(tide_link::posix_env(), profile);
    ASSERT_FALSE(second);
    // The second attempt reports the held lock at once instead of waiting for the first client to
    // finish.
    EXPECT_EQ(second.error(),
              "another client owns this bridge: lock acquisition failed because the operation "
              "would block");
  }
  // Stands outside the inner block on purpose, as the adapter must be destroyed before the lock
  // can be taken again.
  expect_lock_free();
}

TEST_F(OpenPreparedRunTest, ConfigurationOutsideThePinnedContractIsRefused) {
  const std::string differs = "runtime config differs from pinned pilot contract";
  struct Case {
    const char* name;
    std::function<void(RuntimeConfig&)> mutate;
    std::string expected;
  };
  // Each case changes one thing in an otherwise valid configuration. The last expects a different
  // text because the patch is judged by its own rules, while the other members are compared with
  // pinned values.
  const std::vector<Case> cases = {
      {"version 2", [](RuntimeConfig& c) { c.version = 2; }, differs},
      {"contract one character off",
       [](RuntimeConfig& c) { c.contract = "zolvin2-v0.9.1-vantle-pilot2"; }, differs},
      {"another APWorld digest", [](RuntimeConfig& c) { c.apworld_sha256[0] = '9'; }, differs},
      {"digest in upper case",
       [](RuntimeConfig& c) {
         for (char& ch : c.apworld_sha256) ch = static_cast<char>(std::toupper(ch));
       },
       differs},
      {"another toolkit revision", [](RuntimeConfig& c) { c.toolkit_revision.back() = '0'; },
       differs},
      {"a catalog member no rule reads",
       [](RuntimeConfig& c) {
         // No rule looks at the release, yet changing it is refused: the catalog is compared as a
         // whole, not just in the members that are used.
         c.catalog.if_object()->insert_or_assign("release", JsonValue("v0.9.2"));
       },
       differs},
      {"a patch that breaks a rule",
       [](RuntimeConfig& c) { c.patch.if_object()->insert_or_assign("slot", 0); },
       "invalid AP slot"},
  };
  const std::string original = read_file(config_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from a fresh configuration in each round, so the changes of earlier cases do not add
    // up and hide which one was refused.
    RuntimeConfig config = pinned_runtime_config(valid_patch());
    c.mutate(config);
    write_config(config);
    auto adapter = open_prepared_run(profile);
    ASSERT_FALSE(adapter);
    EXPECT_EQ(adapter.error(), c.expected);
    // Checked after each refusal: a lock left behind would make the next case fail with the lock
    // message instead of its own.
    expect_lock_free();
  }
  write_file(config_path(), original);
  EXPECT_TRUE(open_prepared_run(profile));
}

TEST_F(OpenPreparedRunTest, UnreadableConfigurationGivesTheReadersTextWithThePath) {
  std::string text = read_file(config_path());
  // Replaces the last character of the file, the closing brace, with one more member and a new
  // brace. This depends on the file ending in that brace with no newline after it.
  write_file(config_path(), text.substr(0, text.size() - 1) + ",\n  \"extra\": 1\n}");
  auto extra = open_prepared_run(profile);
  ASSERT_FALSE(extra);
  // A search that may match only at position 0 is a prefix test. The reader can add further detail
  // after the field name, which this test leaves open.
  EXPECT_EQ(extra.error().rfind(config_path().string() + ": unknown field `extra`", 0), 0u)
      << extra.error();

  std::filesystem::remove(config_path());
  auto missing = open_prepared_run(profile);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), config_path().string() + ": No such file or directory (os error 2)");
}

TEST_F(OpenPreparedRunTest, ProfileMustMapWhatTheConfigurationPins) {
  const std::string differs = "profile mapping differs from pinned original catalog";
  struct Case {
    const char* name;
    std::function<void(Profile&)> mutate;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"another slot name", [](Profile& p) { p.slot_name = "Brindle2"; }, false},
      {"another game", [](Profile& p) { p.game = "Zolvin 3"; }, false},
      {"another contract", [](Profile& p) { p.contract = "zolvin2-v0.9.1-vantle-pilot"; }, false},
      {"a location less", [](Profile& p) { p.locations.erase(201); }, false},
      {"a location more", [](Profile& p) { p.locations.insert(202); }, false},
      {"a location replaced",
       [](Profile& p) {
         // Swapping 7 for 202 keeps the number of locations the same, so a check that only counted
         // them would let this profile through.
         p.locations.erase(7);
         p.locations.insert(202);
       },
       false},
      {"an item mapping less", [](Profile& p) { p.items.erase(219); }, false},
      {"an unsupported reward marked supported",
       [](Profile& p) {
         p.items.at(219).payload.if_object()->insert_or_assign("supported", JsonValue(true));
       },
       false},
      {"a mapping made repeatable",
       [](Profile& p) { p.items.at(17).kind = EffectKind::Repeatable; }, false},
      {"a value written as a float",
       [](Profile& p) {
         // 17 and 17.0 are equal as numbers but different kinds of JSON value. The mapping
         // comparison tells them apart and refuses the float.
         JsonObject& payload = *p.items.at(17).payload.if_object();
         payload.insert_or_assign("item_id", JsonValue(17.0));
       },
       false},
      {"another endpoint", [](Profile& p) { p.endpoint = "wss://elsewhere.example"; }, true},
      {"another save", [](Profile& p) { p.save = "save-other"; }, true},
      {"other timings",
       [](Profile& p) {
         // Endpoint, save and timings belong to the individual run and are not pinned, so a
         // profile may change them and still open.
         p.ack_timeout_ms = 5000;
         p.stale_after_ms = 3000;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Profile changed = profile;
    c.mutate(changed);
    // The adapter goes out of scope at the end of each round. The cases that open depend on this,
    // since the next one needs the same lock.
    auto adapter = open_prepared_run(changed);
    if (c.opens) {
      EXPECT_TRUE(adapter) << adapter.error();
    } else {
      ASSERT_FALSE(adapter);
      EXPECT_EQ(adapter.error(), differs);
    }
  }
  expect_lock_free();
}

TEST_F(OpenPreparedRunTest, ProfileTheBridgeRefusesEndsWithTheBridgesText) {
  Profile changed = profile;
  // The mapping check ignores timings, so this profile gets past it and is turned down later by
  // the bridge, whose text is passed on unchanged.
  changed.ack_timeout_ms = 10;
  auto adapter = open_prepared_run(changed);
  ASSERT_FALSE(adapter);
  EXPECT_EQ(adapter.error(), "invalid timeout bounds");
}

}  // namespace
}  // namespace game_adapter
