// The built kestrune program, run as a user runs it: its output, its error texts and its exit
// codes.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archipelago_scripted_room/scripted_room.h"
#include "archipelago_test_server/test_server.h"
#include "fault_env/temp_dir.h"
#include "kestrune_client/command_line.h"
#include "run_dir.h"
#include "tide_link/json/json_reader.h"
#include "zolvin_patch_fixture/valid_patch.h"

namespace kestrune_client {
namespace {

// Runs the built executable through the shell and checks the three things a caller sees: standard
// output, standard error and exit code. The fixture's run() quotes the arguments, redirects both
// streams into files in a temporary directory and reads them back into one result. Tests that need
// a profile first call prepare(), which writes a patch archive and runs the program's own prepare
// command, then pass the returned path to a second run. Connection tests start a local server
// before preparing, because its URL goes into the run.
struct ProgramRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Single quotes keep the shell from interpreting anything inside. A quote in the text closes the
// string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a caller
// cannot tell the two apart.
std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test gets its own directory, but runs within one test share the two output files. Every run
// overwrites them, which is why run() returns their contents rather than their paths.
class ExecutableTest : public ::testing::Test {
 protected:
  // Runs the program with `arguments`; `environment` is put before it ("AP_PASSWORD=x").
  ProgramRun run(const std::vector<std::string>& arguments, const std::string& environment = "") {
    // The environment text is deliberately left unquoted: callers pass whole prefixes such as "env
    // -u NAME", and even command substitutions, for the shell to carry out. The arguments are
    // quoted and arrive literally.
    std::string command = environment + " " + shell_quoted(KESTRUNE_EXECUTABLE);
    for (const std::string& argument : arguments) command += " " + shell_quoted(argument);
    const auto out_path = dir / "stdout.txt";
    const auto err_path = dir / "stderr.txt";
    command += " >" + shell_quoted(out_path.string()) + " 2>" + shell_quoted(err_path.string());
    const int status = std::system(command.c_str());
    ProgramRun result;
    // The value from std::system is a wait status, not an exit code. When it does not describe a
    // normal exit the result is -1, which matches no expected code.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_whole(out_path);
    result.err = read_whole(err_path);
    return result;
  }

  // A run prepared from the valid patch, for `endpoint`; returns the profile's path.
  std::string prepare(const std::string& endpoint) {
    game_adapter_test::write_patch_archive(dir / "seed.apzol2", game_adapter_test::valid_patch());
    ProgramRun prepared = run({"prepare", (dir / "seed.apzol2").string(), "--endpoint", endpoint,
                               "--run-dir", (dir / "run").string(), "--save", "save-a"});
    // This check does not stop the test, so the path is returned even after a failed prepare and
    // the caller's next run fails as well.
    EXPECT_EQ(prepared.exit_code, 0) << prepared.err;
    return (dir / "run" / "profile.json").string();
  }

  test_support::TempDir dir;
};

TEST_F(ExecutableTest, HelpAndVersion) {
  // Help wins over the other arguments wherever it stands: after prepare with an incomplete
  // command, and after --version.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {}, {"--help"}, {"prepare", "x", "-h"}, {"--version", "-h"}}) {
    ProgramRun help = run(arguments);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out, kUsageText);
    EXPECT_EQ(help.err, "");
  }
  ProgramRun version = run({"--version", "extra"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "zolvin2_vantle 0.1.0 zolvin2-v0.9.1-vantle-pilot1\n");
}

TEST_F(ExecutableTest, FailuresGoToStandardErrorWithExitCodeOne) {
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  // The second case has the full number of arguments with one name misspelt, so it gets past the
  // check for missing options. The last three name a profile that does not exist yet expect an
  // option error, which pins that options are checked before the profile is read.
  const std::vector<Case> cases = {
      {{"prepare", "p"}, "prepare requires patch, --endpoint, --run-dir and --save\n"},
      {{"prepare", "p", "--endpoint", "e", "--run-dir", "r", "--sav", "s"},
       "unknown prepare option\n"},
      {{"missing-profile.json", "--version"}, "unknown client option\n"},
      {{"missing-profile.json", "--ticks"}, "missing tick count\n"},
      {{"missing-profile.json", "--ticks", "-3"}, "invalid digit found in string\n"},
  };
  for (const Case& c : cases) {
    ProgramRun failed = run(c.arguments);
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, c.err);
  }
  // A profile that cannot be read: the loader's text, which starts with the path.
  const std::string missing = (dir / "nowhere" / "profile.json").string();
  ProgramRun unreadable = run({missing, "--headless"});
  EXPECT_EQ(unreadable.exit_code, 1);
  EXPECT_EQ(unreadable.out, "");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // rest of the message is left open.
  EXPECT_EQ(unreadable.err.rfind(missing + ": ", 0), 0u) << unreadable.err;
}

TEST_F(ExecutableTest, PrepareWritesTheRunAndPrintsItsProfile) {
  game_adapter_test::write_patch_archive(dir / "seed.apzol2", game_adapter_test::valid_patch());
  const std::string run_dir = (dir / "run").string();
  // The options come in a different order from the one prepare() uses, so both orders are covered.
  ProgramRun prepared = run({"prepare", (dir / "seed.apzol2").string(), "--save", "save-a",
                             "--run-dir", run_dir, "--endpoint", "ws://127.0.0.1:1"});
  EXPECT_EQ(prepared.exit_code, 0) << prepared.err;
  EXPECT_EQ(prepared.out, run_dir + "/profile.json\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "run" / "bridge" / "runtime-config.json"));

  // Another save for the same run is refused and leaves it as it was.
  const std::string before = read_whole(dir / "run" / "profile.json");
  // Only the save name differs from the first call, so the refusal can come from nothing else.
  ProgramRun other = run({"prepare", (dir / "seed.apzol2").string(), "--save", "save-b",
                          "--run-dir", run_dir, "--endpoint", "ws://127.0.0.1:1"});
  EXPECT_EQ(other.exit_code, 1);
  EXPECT_EQ(other.err, "selected patch/save/contract differs from existing run; state preserved\n");
  EXPECT_EQ(read_whole(dir / "run" / "profile.json"), before);
}

TEST_F(ExecutableTest, HeadlessPrintsOneLinePerChangeAndSmokePrintsOneSnapshotPerTick) {
  // The server accepts and never answers; the first step is still connecting.
  archipelago_test_server::TestServerOptions silent;
  silent.hang_after_accept = true;
  archipelago_test_server::TestServer hanging(silent);
  const std::string endpoint = hanging.url("ws");
  const std::string profile = prepare(endpoint);

  // With zero ticks, headless mode still prints its starting state, while the smoke mode below
  // prints nothing.
  ProgramRun headless = run({profile, "--headless", "--ticks", "0"});
  EXPECT_EQ(headless.exit_code, 0) << headless.err;
  EXPECT_EQ(headless.out, "connected=false diagnostic=None readiness=None\n");

  ProgramRun none = run({profile, "--gui-worker-smoke", "--ticks", "0"});
  EXPECT_EQ(none.exit_code, 0) << none.err;
  EXPECT_EQ(none.out, "");

  // Given both flags, the smoke output is the one expected: one JSON document per line.
  ProgramRun smoke = run({profile, "--headless", "--gui-worker-smoke", "--ticks", "3"});
  EXPECT_EQ(smoke.exit_code, 0) << smoke.err;
  std::istringstream lines(smoke.out);
  std::string line;
  // Counts the lines read and doubles as the expected revision, so three ticks must show 1, 2 and
  // 3 without gaps or repeats.
  std::uint64_t revision = 0;
  while (std::getline(lines, line)) {
    ++revision;
    auto value = tide_link::json_read_document(line);
    ASSERT_TRUE(value.ok()) << line;
    const tide_link::JsonValue* shown = value->find("revision");
    ASSERT_TRUE(shown && shown->if_unsigned()) << line;
    EXPECT_EQ(*shown->if_unsigned(), revision);
    const tide_link::JsonValue* server = value->find("server");
    ASSERT_TRUE(server && server->if_string()) << line;
    EXPECT_EQ(*server->if_string(), endpoint);
    const tide_link::JsonValue* ap = value->find("ap");
    ASSERT_TRUE(ap && ap->if_string()) << line;
    EXPECT_NE(*ap->if_string(), "Authenticated");
  }
  // Also catches empty output, for which the loop body would never run.
  EXPECT_EQ(revision, 3u);

  // Without --ticks the smoke mode makes a single tick.
  ProgramRun one = run({profile, "--gui-worker-smoke"});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 1);
}

TEST_F(ExecutableTest, AWindowThatCannotOpenEndsTheRunWithItsError) {
  const std::string profile = prepare("ws://127.0.0.1:9");
  // Removing both display variables makes the window fail even on a desktop machine. The --gui
  // flag takes precedence over --headless here.
  ProgramRun window = run({profile, "--headless", "--gui"}, "env -u DISPLAY -u WAYLAND_DISPLAY");
  EXPECT_EQ(window.exit_code, 1);
  EXPECT_EQ(window.out, "");
  ASSERT_FALSE(window.err.empty());
  // The first newline must be the last character, so the error is exactly one line. The check for
  // empty text has to come first: with no text both sides would wrap to the same largest value and
  // pass.
  EXPECT_EQ(window.err.find('\n'), window.err.size() - 1) << window.err;
  // The worker has ended and released the run: it can be prepared again at once.
  ProgramRun again =
      run({"prepare", (dir / "seed.apzol2").string(), "--endpoint", "ws://127.0.0.1:9", "--run-dir",
           (dir / "run").string(), "--save", "save-a"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
}

// The room the valid patch was made for: slot 3 "Brindle" of seed "ZV2-7741-HOLLOW".
archipelago_scripted_room::RoomScript patch_room() {
  auto script = archipelago_scripted_room::one_player_room();
  script.seed_name = "ZV2-7741-HOLLOW";
  script.slots[0].slot = 3;
  script.slots[0].name = "Brindle";
  script.slots[0].missing_locations.clear();
  script.slots[0].checked_locations.clear();
  // Built from the same patch that prepare() writes, so the room and the prepared run agree.
  script.slots[0].slot_data = game_adapter_test::slot_data_for(game_adapter_test::valid_patch());
  return script;
}

TEST_F(ExecutableTest, HeadlessConnectsWithThePasswordFromTheEnvironment) {
  archipelago_test_server::TestServer server;
  archipelago_scripted_room::ScriptedRoom room(server, patch_room());
  const std::string profile = prepare(server.url());
  // 2 s of steps: the handshake with the local server takes a few of them.
  const std::vector<std::string> arguments = {profile, "--headless", "--ticks", "80"};

  struct Case {
    std::string environment;
    tide_link::JsonValue password;
  };
  // The shell expands the last entry: printf turns \377 into the single byte 255, which never
  // occurs in UTF-8. A default JsonValue stands for no password, as opposed to a string.
  const std::vector<Case> cases = {
      {"env -u AP_PASSWORD", tide_link::JsonValue()},
      {"env AP_PASSWORD=", tide_link::JsonValue("")},
      {"env AP_PASSWORD=hunter2", tide_link::JsonValue("hunter2")},
      {"env AP_PASSWORD=$(printf '\\377')", tide_link::JsonValue()},  // not UTF-8: none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    // The room outlives all four runs and keeps collecting packets, so each case compares against
    // the count before it. Exactly one more means the program connected once and did not retry.
    const std::size_t connects_before = room.connect_packets().size();
    ProgramRun headless = run(arguments, c.environment);
    EXPECT_EQ(headless.exit_code, 0) << headless.err;
    EXPECT_EQ(headless.out.rfind("connected=false diagnostic=None readiness=None\n", 0), 0u)
        << headless.out;
    // Paired with the run, whose game has not started: the line of the last steps.
    const std::string last_line = "connected=true diagnostic=None readiness=Some(NotReady(\"" +
                                  (dir / "run" / "bridge" / "snapshot.json").string() +
                                  ": No such file or directory (os error 2)\"))\n";
    // Guards the subtraction below, which would wrap around if the output were shorter than the
    // expected line.
    ASSERT_GE(headless.out.size(), last_line.size());
    // Only the first and last lines are pinned; what is printed between them depends on how the
    // handshake falls across the ticks.
    EXPECT_EQ(headless.out.substr(headless.out.size() - last_line.size()), last_line)
        << headless.out;
    const auto connects = room.connect_packets();
    ASSERT_EQ(connects.size(), connects_before + 1);
    const tide_link::JsonValue* password = connects.back().find("password");
    ASSERT_TRUE(password);
    EXPECT_EQ(*password, c.password);
  }
}

}  // namespace
}  // namespace kestrune_client
