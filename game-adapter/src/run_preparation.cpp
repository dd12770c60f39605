/*
 * Creates a run directory from a patch archive, or accepts one prepared before. prepare_run
 * validates the patch, builds the profile and runtime config it would write, takes the client
 * lock, and then looks at which documents are on disk. With neither present it writes both, with
 * both present accept_existing_run compares them, and with just one it refuses. A refusal leaves
 * the existing profile, config and journal as they were.
 */
#include "game_adapter/run_preparation.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "game_adapter/item_mappings.h"
#include "game_adapter/patch_archive.h"
#include "game_adapter/patch_values.h"
#include "game_adapter/pinned_catalog.h"
#include "game_adapter/pinned_contract.h"
#include "game_adapter/runtime_config.h"
#include "kestrune_file_bridge/document_io.h"
#include "tide_link/env/file_lock.h"

namespace game_adapter {

using kestrune_file_bridge::Profile;
using tide_link::Err;
using tide_link::JsonValue;

namespace {

constexpr const char* kDiffersFromExistingRun =
    "selected patch/save/contract differs from existing run; state preserved";

Profile new_profile(const std::filesystem::path& run_dir, std::string_view endpoint,
                    std::string slot_name, std::string_view save, const JsonValue& catalog) {
  Profile profile;
  profile.bridge_dir = run_dir / kBridgeDirName;
  profile.journal_path = run_dir / kJournalFileName;
  profile.endpoint = std::string(endpoint);
  profile.slot_name = std::move(slot_name);
  profile.game = std::string(kGameName);
  profile.save = std::string(save);
  profile.contract = std::string(kContractId);
  profile.items = build_item_mappings(member_or_null(catalog, "items"));
  // The ids run from 1 to the count inclusive, the same range open_prepared_run demands of a
  // profile.
  for (std::int64_t id = 1; id <= static_cast<std::int64_t>(kPhysicalLocationCount); ++id) {
    profile.locations.insert(id);
  }
  profile.ack_timeout_ms = kAckTimeoutMs;
  profile.stale_after_ms = kStaleAfterMs;
  return profile;
}

// Whether an entry is at `path`. An entry that is there but cannot be looked at is an error, not
// an absence: treating it as absent could start a new run over an unseen journal.
tide_link::Result<bool> entry_exists(tide_link::Env& env, const std::filesystem::path& path) {
  auto metadata = env.metadata(path);
  if (metadata) return true;
  // Only ENOENT means absent; any other code, such as a denied permission, is returned with the
  // path.
  if (metadata.error().code == ENOENT) return false;
  return Err(path.string() + ": " + metadata.error().text());
}

// An existing run is accepted when it was prepared from the same configuration and every profile
// field but the endpoint is unchanged; only a new endpoint is written.
tide_link::Result<Profile> accept_existing_run(tide_link::Env& env,
                                               const std::filesystem::path& profile_path,
                                               const std::filesystem::path& config_path,
                                               const RuntimeConfig& config, Profile profile) {
  auto existing_profile = kestrune_file_bridge::load_profile(env, profile_path);
  if (!existing_profile) return Err(std::move(existing_profile).error());
  auto existing_config = kestrune_file_bridge::read_json_document<RuntimeConfig>(env, config_path);
  if (!existing_config) return Err(std::move(existing_config).error());

  auto expected = kestrune_file_bridge::profile_to_json_value(*existing_profile);
  if (!expected) return Err(std::move(expected).error());
  // The stored profile takes on the requested endpoint, so the comparison below ignores that one
  // field. A run that differs only in its endpoint matches; one that also has another save does
  // not.
  expected->if_object()->insert_or_assign("endpoint", JsonValue(profile.endpoint));

  // The config holds the patch and the pinned contract, so a different patch is refused here even
  // when the profile fields agree.
  if (!(*existing_config == config)) return Err(std::string(kDiffersFromExistingRun));
  auto requested = kestrune_file_bridge::profile_to_json_value(profile);
  if (!requested) return Err(std::move(requested).error());
  if (!(*requested == *expected)) return Err(std::string(kDiffersFromExistingRun));

  // An unchanged endpoint causes no write at all, and the config is not rewritten in either case.
  if (existing_profile->endpoint != profile.endpoint) {
    auto written = kestrune_file_bridge::write_json_document(env, profile_path, profile);
    if (!written) return Err(std::move(written).error());
  }
  return profile;
}

}  // namespace

tide_link::Result<Profile> prepare_run(const std::filesystem::path& archive_path,
                                       const std::filesystem::path& run_dir,
                                       std::string_view endpoint, std::string_view save,
                                       tide_link::Env& env) {
  // Reading and validating the patch comes first, so a bad archive leaves no directory behind.
  auto patch = read_patch_archive(archive_path, env);
  if (!patch) return Err(std::move(patch).error());

  if (auto made = env.create_directories(run_dir); !made) return Err(made.error().text());
  // The directory must exist before its path can be resolved. The profile stores paths built from
  // the resolved one, so the same run reached by another spelling of its path still compares
  // equal.
  auto canonical = env.canonical(run_dir);
  if (!canonical) return Err(canonical.error().text());

  const JsonValue catalog = load_pinned_catalog();
  auto slot_name = patch_slot_name(*patch);
  if (!slot_name) return Err(std::move(slot_name).error());
  // slot_name is a copy, so the patch is still whole when it is moved into the config below.
  Profile profile = new_profile(*canonical, endpoint, std::move(*slot_name), save, catalog);
  if (auto valid = kestrune_file_bridge::validate_profile(profile); !valid) {
    return Err(std::move(valid).error());
  }
  // A run directory whose path the profile cannot hold is refused before anything is written,
  // so that a new run never stops between its two documents for this reason.
  if (auto representable = kestrune_file_bridge::profile_to_json_value(profile); !representable) {
    return Err(std::move(representable).error());
  }
  const RuntimeConfig config = pinned_runtime_config(std::move(*patch));

  const std::filesystem::path& bridge_dir = profile.bridge_dir;
  if (auto made = env.create_directories(bridge_dir); !made) return Err(made.error().text());
  // The lock comes before the existence tests and is kept in a local variable until the function
  // returns, so that another client taking the same lock cannot change the run between the tests
  // and the writes.
  auto lock = tide_link::open_locked_file(env, bridge_dir / kClientLockFileName);
  if (!lock) {
    const tide_link::LockFileError& failure = lock.error();
    // A failure to open the lock file is reported as a plain file error; only a failure in a later
    // step is told as another client owning the run.
    if (failure.step == tide_link::LockFileError::Step::kOpen) return Err(failure.error.text());
    return Err("another client owns this run: " + tide_link::lock_refusal_reason(failure.error));
  }

  const std::filesystem::path profile_path = *canonical / kProfileFileName;
  const std::filesystem::path config_path = bridge_dir / kRuntimeConfigFileName;
  auto has_profile = entry_exists(env, profile_path);
  if (!has_profile) return Err(std::move(has_profile).error());
  auto has_config = entry_exists(env, config_path);
  if (!has_config) return Err(std::move(has_config).error());
  auto has_journal = entry_exists(env, profile.journal_path);
  if (!has_journal) return Err(std::move(has_journal).error());

  // Neither document exists, so this is a new run unless a journal is there. A journal alone is
  // refused, as writing new documents beside it would tie old progress to a configuration it may
  // not belong to.
  if (!*has_profile && !*has_config) {
    if (*has_journal) {
      return Err(std::string("existing journal has no configuration; preserve it for recovery"));
    }
    // The config goes first and the profile last. If the second write fails, the config stands
    // alone and the next call ends in the incomplete-run error below instead of starting over.
    auto config_written = kestrune_file_bridge::write_json_document(env, config_path, config);
    if (!config_written) return Err(std::move(config_written).error());
    auto profile_written = kestrune_file_bridge::write_json_document(env, profile_path, profile);
    if (!profile_written) return Err(std::move(profile_written).error());
    return profile;
  }
  // At least one document exists here, so unequal flags mean that exactly one is missing.
  if (*has_profile != *has_config) {
    return Err(
        std::string("incomplete existing run configuration; preserve its state for recovery"));
  }
  // Both documents exist. A journal may or may not be present; neither case changes the
  // comparison.
  return accept_existing_run(env, profile_path, config_path, config, std::move(profile));
}

}  // namespace game_adapter
