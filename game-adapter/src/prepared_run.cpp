/*
 * Opens a run that was prepared earlier and builds the game adapter from it. The runtime config is
 * read from the bridge directory and checked against the pinned contract, then its patch is
 * validated, then the profile is compared with what that config implies. Only when all three agree
 * is the bridge client opened and given its slot data validator and capabilities.
 */
#include <cstdint>
#include <utility>

#include "game_adapter/game_adapter.h"
#include "game_adapter/item_mappings.h"
#include "game_adapter/patch_rules.h"
#include "game_adapter/patch_values.h"
#include "game_adapter/pinned_catalog.h"
#include "game_adapter/pinned_contract.h"
#include "game_adapter/slot_data_checks.h"
#include "kestrune_file_bridge/document_io.h"

namespace game_adapter {

using kestrune_file_bridge::BridgeClient;
using kestrune_file_bridge::Profile;
using tide_link::Err;

namespace {

constexpr const char* kConfigDiffers = "runtime config differs from pinned pilot contract";
constexpr const char* kProfileDiffers = "profile mapping differs from pinned original catalog";

// Compares the whole catalog as well as the version and revisions. This has to pass before
// check_profile_against_config reads config.catalog, because build_item_mappings aborts on a
// malformed catalog, where a differing config should give an ordinary error.
bool carries_pinned_contract(const RuntimeConfig& config) {
  return config.version == kRuntimeConfigVersion && config.contract == kContractId &&
         config.apworld_sha256 == kApworldSha256 && config.toolkit_revision == kToolkitRevision &&
         config.catalog == load_pinned_catalog();
}

// Accepts exactly the ids 1 to kPhysicalLocationCount. If 5 is missing and a higher id makes up
// the count, the loop fails on meeting 6 while expecting 5.
bool has_physical_locations(const Profile& profile) {
  if (profile.locations.size() != kPhysicalLocationCount) return false;
  std::int64_t expected = 1;
  for (std::int64_t id : profile.locations) {
    if (id != expected++) return false;
  }
  return true;
}

// The profile's fields that come from the configuration: game, contract, slot name, locations
// and item mappings. The rest (paths, endpoint, save, timings) the bridge client validates.
tide_link::Status<std::string> check_profile_against_config(const Profile& profile,
                                                            const RuntimeConfig& config) {
  if (profile.game != kGameName || profile.contract != kContractId) {
    return Err(std::string(kProfileDiffers));
  }
  auto slot_name = patch_slot_name(config.patch);
  if (!slot_name) return Err(std::move(slot_name).error());
  if (profile.slot_name != *slot_name || !has_physical_locations(profile)) {
    return Err(std::string(kProfileDiffers));
  }
  // The mappings are rebuilt from the config's catalog, so a changed payload is noticed as well as
  // a missing id.
  if (profile.items != build_item_mappings(member_or_null(config.catalog, "items"))) {
    return Err(std::string(kProfileDiffers));
  }
  return tide_link::ok_status();
}

}  // namespace

tide_link::Result<GameAdapter> open_prepared_run(Profile profile, tide_link::Env& env) {
  auto config = kestrune_file_bridge::read_json_document<RuntimeConfig>(
      env, profile.bridge_dir / kRuntimeConfigFileName);
  if (!config) return Err(std::move(config).error());
  if (!carries_pinned_contract(*config)) return Err(std::string(kConfigDiffers));
  if (auto valid = validate_patch(config->patch); !valid) return Err(std::move(valid).error());
  if (auto matches = check_profile_against_config(profile, *config); !matches) {
    return Err(std::move(matches).error());
  }

  // The profile is moved away here, so every check that reads it comes earlier.
  auto opened = BridgeClient::open(env, std::move(profile));
  if (!opened) return Err(std::move(opened).error());
  // Set on the opened client before set_capabilities takes it over and returns the client that the
  // adapter keeps.
  opened->slot_data_validator = validate_slot_data;
  opened->send_slot_data = true;
  auto client = BridgeClient::set_capabilities(std::move(*opened), kPilotCapabilities);
  if (!client) return Err(std::move(client).error());
  return GameAdapter(std::move(*client), std::move(*config));
}

}  // namespace game_adapter
