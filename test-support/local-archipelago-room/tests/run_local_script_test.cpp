// scripts/run-local.sh run against the programs of this build: the client connects to the local
// room, pairs with the simulated game, and the game applies each supported reward the room hands
// out exactly once and never the unsupported one.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fault_env/temp_dir.h"
#include "kestrune_client_core/item_history.h"
#include "local_archipelago_room/demo_room.h"
#include "simulated_game/simulated_game.h"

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

TEST(RunLocalScriptTest, ClientEndsConnectedAndTheGameAppliesEachSupportedRewardOnce) {
  test_support::TempDir dir;
  const auto work_dir = dir / "work";
  // A free port, so that a server on the usual port does not get in the way; 400 steps of
  // 25 ms leave the handshake and four deliveries ample time on a loaded machine.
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

  const std::vector<tide_link::NetworkItem> items = demo_items();
  ASSERT_EQ(items.back().item, 219) << "the last demo item is the unsupported one";
  for (std::uint64_t index = 0; index < items.size(); ++index) {
    SCOPED_TRACE(items[index].item);
    const std::uint64_t expected = index + 1 < items.size() ? 1 : 0;
    EXPECT_EQ(
        test_support::SimulatedGame::applied_count(
            work_dir / "game-saves", "demo-save", kestrune_client_core::received_effect_key(index)),
        expected);
  }
}

}  // namespace
}  // namespace local_archipelago_room
