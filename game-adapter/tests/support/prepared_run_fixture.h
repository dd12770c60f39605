#pragma once
// A run prepared from the valid patch in a temporary directory, for the tests of the adapter
// that opens it.

#include <gtest/gtest.h>

#include <filesystem>

#include "fault_env/temp_dir.h"
#include "game_adapter/run_preparation.h"
#include "game_adapter/runtime_config.h"
#include "kestrune_file_bridge/profile.h"
#include "run_dir.h"
#include "zolvin_patch_fixture/valid_patch.h"

namespace game_adapter_test {

class PreparedRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_patch_archive(dir / "original.apzol2", valid_patch());
    auto prepared = game_adapter::prepare_run(dir / "original.apzol2", dir / "run",
                                              "ws://localhost:38281", "save-brindle-1");
    ASSERT_TRUE(prepared) << prepared.error();
    profile = *prepared;
  }

  std::filesystem::path config_path() const {
    return profile.bridge_dir / game_adapter::kRuntimeConfigFileName;
  }

  test_support::TempDir dir;
  kestrune_file_bridge::Profile profile;
};

}  // namespace game_adapter_test
