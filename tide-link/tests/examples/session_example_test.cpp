// The example program against the local test server's scripted room, over ws:// and wss://:
// what it prints, what the room receives, and its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "archipelago_scripted_room/scripted_room.h"
#include "archipelago_test_server/test_server.h"
#include "fault_env/temp_dir.h"

namespace {

using archipelago_scripted_room::ScriptedRoom;
using archipelago_test_server::TestServer;
using archipelago_test_server::TestServerOptions;

struct ProgramRun {
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  std::string output;
};

std::string quoted(const std::string& text) {
  std::string result = "'";
  for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// Runs the program with `arguments` and `environment` (NAME=value, quoted here), standard error
// joined to standard output. The program's own time limit bounds the run.
ProgramRun run_example(const std::vector<std::string>& environment,
                       const std::vector<std::string>& arguments) {
  std::string command = "env";
  for (const std::string& setting : environment) command += " " + quoted(setting);
  command += " " + quoted(KESTRUNE_SESSION_EXAMPLE);
  for (const std::string& argument : arguments) command += " " + quoted(argument);
  command += " --seconds 60 2>&1";
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  std::size_t read = 0;
  while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    run.output.append(buffer.data(), read);
  }
  const int status = pclose(pipe);
  if (status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

constexpr const char* kChatLine = "hello from the tide-link session example";

class SessionExampleTest : public ::testing::Test {
 protected:
  test_support::TempDir home_;
};

TEST_F(SessionExampleTest, HoldsASessionOverPlainAndSecureWebSockets) {
  const auto pki = archipelago_test_server::make_test_pki();
  const std::filesystem::path ca_file = home_ / "test-ca.pem";
  std::ofstream(ca_file) << pki.ca.certificate_pem;
  struct Case {
    const char* scheme;
    std::optional<archipelago_test_server::TestCertificate> tls;
  };
  for (const Case& c : {Case{"ws", std::nullopt}, Case{"wss", pki.good_leaf}}) {
    SCOPED_TRACE(c.scheme);
    TestServerOptions server_options;
    server_options.tls = c.tls;
    TestServer server(server_options);
    ScriptedRoom room(server, archipelago_scripted_room::one_player_room());

    const ProgramRun run =
        run_example({"SSL_CERT_FILE=" + ca_file.string(), "LOCALAPPDATA=" + home_.path().string()},
                    {server.url(c.scheme), "Player1", "Zolvin 2"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("connected as team 0, slot 1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("checked location 5\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(std::string("print: ") + "Player1: " + kChatLine), std::string::npos)
        << run.output;
    EXPECT_EQ(room.location_checks(), (std::vector<std::int64_t>{5}));
    EXPECT_EQ(room.said(), (std::vector<std::string>{kChatLine}));
  }
  // The run wrote the package into the cache under LOCALAPPDATA.
  EXPECT_TRUE(std::filesystem::exists(home_ / "Archipelago" / "Cache" / "datapackage"));
}

TEST_F(SessionExampleTest, AFailedConnectionExitsWithTheErrorText) {
  TestServer server;
  auto script = archipelago_scripted_room::one_player_room();
  script.password = "right";
  ScriptedRoom room(server, script);
  const ProgramRun run = run_example({"LOCALAPPDATA=" + home_.path().string()},
                                     {server.url("ws"), "Player1", "Zolvin 2", "wrong"});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(
                "connection failed: Archipelago refused connection: invalid or missing password"),
            std::string::npos)
      << run.output;
  // Only the full error, without the event's placeholder.
  EXPECT_EQ(run.output.find("a full error is available elsewhere"), std::string::npos)
      << run.output;
  EXPECT_TRUE(room.said().empty());
}

}  // namespace
