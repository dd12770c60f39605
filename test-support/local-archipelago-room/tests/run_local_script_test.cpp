// scripts/run-local.sh run against the programs of this build: the client connects to the local
// room and pairs with the simulated game; the game applies each supported reward the room hands
// out exactly once and never the unsupported one; the locations the player checks are reported
// and confirmed, the own-world items found there come back, and the goal reaches the room. The
// script's summary says so in figures.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fault_env/temp_dir.h"
#include "game_adapter/patch_values.h"
#include "game_adapter/pinned_catalog.h"
#include "local_archipelago_room/demo_room.h"

namespace local_archipelago_room {
namespace {

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(RunLocalScriptTest, DeliversOnceReportsChecksAndTheGoalAndSumsItUp) {
  test_support::TempDir dir;
  const auto work_dir = dir / "work";
  // A free port, so that a server on the usual port does not get in the way; 400 steps of
  // 25 ms leave the handshake, the room's items (one every 0.7 s), the game's checks and goal
  // and the deliveries ample time on a loaded machine.
  const std::string command = std::string("'") + RUN_LOCAL_SCRIPT + "' --prebuilt '" +
                              KESTRUNE_BUILD_DIR + "' --port 0 --ticks 400 --work-dir '" +
                              work_dir.string() + "' >'" + (dir / "out.txt").string() + "' 2>'" +
                              (dir / "err.txt").string() + "'";
  const int status = std::system(command.c_str());
  const std::string out = read_whole(dir / "out.txt");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out << read_whole(dir / "err.txt");

  // The status lines the client printed, from the first to the last.
  std::vector<std::string> status_lines;
  for (const std::string& line : lines_of(read_whole(work_dir / "client.log"))) {
    if (line.rfind("connected=", 0) == 0) status_lines.push_back(line);
  }
  ASSERT_FALSE(status_lines.empty()) << out;
  EXPECT_EQ(status_lines.front(), "connected=false diagnostic=None readiness=None");
  EXPECT_EQ(status_lines.back(), "connected=true diagnostic=None readiness=Some(Ready)") << out;
  EXPECT_NE(out.find("run directory: " + (work_dir / "run").string()), std::string::npos) << out;

  // The summary's figures: every demo item and one own-world item per checked location handed;
  // all but the one unsupported reward applied, each once; that one parked.
  const std::size_t sent = demo_items().size();
  const std::size_t found = demo_checked_locations().size();
  const std::string handed = std::to_string(sent + found);
  const std::string checks = std::to_string(found);
  for (const std::string& line : {
           "items handed by the room: " + handed + " (" + std::to_string(sent) +
               " from other worlds, " + checks + " from its own world)",
           "applied by the game: " + std::to_string(sent + found - 1) + ", each once",
           std::string("parked by the client: 1 (rejected 1, uncertain 0)"),
           "locations checked by the game: " + checks + "; reported to the room: " + checks +
               "; confirmed by the room: " + checks,
           std::string("goal reached by the game: yes; reported to the room: yes"),
       }) {
    EXPECT_NE(out.find("\n" + line + "\n"), std::string::npos) << line << "\n" << out;
  }

  // The room speaks of items and locations by the catalog's names.
  const tide_link::JsonValue catalog = game_adapter::load_pinned_catalog();
  const auto name_of = [&](const char* table, std::int64_t id) {
    for (const auto& entry : *catalog.find(table)->if_array()) {
      if (game_adapter::json_integer(*entry.find("id")) == id) {
        return *entry.find("name")->if_string();
      }
    }
    return std::string("?");
  };
  EXPECT_NE(out.find("handed \"" + name_of("items", demo_items().front().item) + "\""),
            std::string::npos)
      << out;
  const std::int64_t first_check = demo_checked_locations().front();
  EXPECT_NE(out.find("confirmed \"" + name_of("locations", first_check) + "\""), std::string::npos)
      << out;
}

}  // namespace
}  // namespace local_archipelago_room
